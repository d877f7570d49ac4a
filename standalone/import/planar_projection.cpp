// Planar projection onto the mesh's bounding box along one of the six axis directions.
#include "standalone/import/planar_projection.h"

#include <algorithm>
#include <limits>

namespace standalone {

// Turns a side name into an axis and fills a map channel by flattening a mesh onto its bounding
// box along such an axis. The fill takes two passes over the vertices, first for the box and then
// for each vertex's place in it, and finally copies the face corners. The parser writes its output
// only when it returns true.
bool ParseProjectionAxis(std::string_view name, ProjectionAxis* axis) {
  if (name.size() == 1 || name.size() == 2) {
    const bool negative = name.size() == 2 && name[0] == '-';
    if (name.size() == 2 && name[0] != '+' && name[0] != '-') return false;
    switch (name.back()) {
      case 'x': case 'X': *axis = negative ? ProjectionAxis::NegX : ProjectionAxis::PosX; return true;
      case 'y': case 'Y': *axis = negative ? ProjectionAxis::NegY : ProjectionAxis::PosY; return true;
      case 'z': case 'Z': *axis = negative ? ProjectionAxis::NegZ : ProjectionAxis::PosZ; return true;
      default: return false;
    }
  }
  return false;
}

void FillPlanarChannel(Mesh& mesh, int ch, ProjectionAxis axis) {
  if (ch < 0 || ch >= MAX_MESHMAPS) return;
  const int nv = mesh.getNumVerts();
  // Starts inverted so the first vertex sets both ends; vertices that no face uses widen the box
  // too.
  Point3 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
  Point3 hi(-lo.x, -lo.y, -lo.z);
  for (int i = 0; i < nv; ++i) {
    const Point3& p = mesh.verts()[i];
    lo = Point3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Point3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  // Position within the box along one axis, 0 at the low side; 0.5 for a flat box.
  auto unit = [](float value, float low, float high) {
    // Double keeps the difference of two huge floats finite; the negated test also sends a NaN
    // extent to 0.5.
    const double extent = double(high) - low;
    if (!(extent > 0)) return 0.5f;
    return static_cast<float>((double(value) - low) / extent);
  };

  mesh.setMapSupport(ch, true, true);
  mesh.setNumMapVerts(ch, nv);
  Point3* mv = mesh.mapVerts(ch);
  for (int i = 0; i < nv; ++i) {
    const Point3& p = mesh.verts()[i];
    const float x = unit(p.x, lo.x, hi.x), y = unit(p.y, lo.y, hi.y), z = unit(p.z, lo.z, hi.z);
    Point3 uv;
    // In the box (0, 0, 0) to (2, 4, 8), vertex (2, 0, 8) has x = 1, y = 0, z = 1, so PosY gives
    // (0, 1) and NegY (1, 1).
    switch (axis) {
      case ProjectionAxis::PosZ: uv = {x, y, 0}; break;
      case ProjectionAxis::NegZ: uv = {1 - x, y, 0}; break;
      case ProjectionAxis::PosX: uv = {y, z, 0}; break;
      case ProjectionAxis::NegX: uv = {1 - y, z, 0}; break;
      case ProjectionAxis::PosY: uv = {1 - x, z, 0}; break;
      case ProjectionAxis::NegY: uv = {x, z, 0}; break;
    }
    mv[i] = uv;
  }
  TVFace* mf = mesh.mapFaces(ch);
  const int nf = mesh.getNumFaces();
  // Map vertex i belongs to mesh vertex i, so corner indices carry over unchanged.
  for (int f = 0; f < nf && mf; ++f)
    for (int c = 0; c < 3; ++c) mf[f].t[c] = mesh.faces()[f].v[c];
}

}  // namespace standalone
