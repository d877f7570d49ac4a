// Triangulation of one polygon of a model file into the host's triangles, keeping the
// polygon's own sides visible and the added diagonals invisible.
#pragma once

#include <vector>

#include "host/mesh.h"

namespace standalone {

struct PolygonTriangle {
  int corner[3];  // corner numbers of the polygon, 0 .. n - 1, in the polygon's winding
  DWORD edges;    // EDGE_A / EDGE_B / EDGE_C for the sides that are sides of the polygon
};

// Splits the polygon with corners `points` (in order, n >= 3) into n - 2 triangles wound as
// the polygon is. Ear clipping in the polygon's best-fit plane, so concave polygons give
// triangles inside the polygon; when no ear can be found (self-intersecting or degenerate
// corners) the rest is split as a fan from its first remaining corner.
// - A triangle side is visible exactly when its two corners are neighbours on the polygon.
// - Polygons of more than kMaxEarClippingCorners corners are split as a fan (ear clipping
//   costs n^2 and more); fewer than 3 corners give no triangle.
constexpr int kMaxEarClippingCorners = 256;
std::vector<PolygonTriangle> TriangulatePolygon(const std::vector<Point3>& points);

// The same into `out` (replacing its content), with working storage the caller keeps across
// calls so that a mesh of many polygons allocates once.
struct TriangulationScratch;
void TriangulatePolygon(const std::vector<Point3>& points, std::vector<PolygonTriangle>& out,
                        TriangulationScratch& scratch);
// The two ways TriangulatePolygon takes: four corners by the clipping unrolled, any other
// count by the clipping loop; for four corners both give the same triangles (for tests).
void TriangulateQuad(const std::vector<Point3>& points, std::vector<PolygonTriangle>& out,
                     TriangulationScratch& scratch);
void TriangulateByEarClipping(const std::vector<Point3>& points, std::vector<PolygonTriangle>& out,
                              TriangulationScratch& scratch);

struct TriangulationScratch {
  struct PlanePoint {
    double x, y;
  };
  std::vector<int> rest;
  std::vector<PlanePoint> flat;  // the corners in the polygon's plane
};

}  // namespace standalone
