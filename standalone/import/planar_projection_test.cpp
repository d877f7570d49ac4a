// Planar projection channels: for each of the six sides, the corners of the bounding box
// land on the corners of the unit square as seen from that side (u right, v up), so the
// photo of that side is not mirrored.
#include "standalone/import/planar_projection.h"

#include <gtest/gtest.h>

namespace standalone {
namespace {

// A box from (0, 0, 0) to (2, 4, 8): one triangle whose corners are three box corners, plus
// the opposite box corner as a lone vertex so the box is full size.
Mesh BoxCorners() {
  Mesh mesh;
  mesh.setNumVerts(4);
  mesh.verts()[0] = {0, 0, 0};
  mesh.verts()[1] = {2, 0, 8};
  mesh.verts()[2] = {0, 4, 8};
  mesh.verts()[3] = {2, 4, 0};
  mesh.setNumFaces(1);
  mesh.faces()[0].v[0] = 0;
  mesh.faces()[0].v[1] = 1;
  mesh.faces()[0].v[2] = 2;
  return mesh;
}

TEST(PlanarProjection, EachSideSeenUnmirrored) {
  struct Case {
    const char* axis;
    Point3 uv[4];  // of vertices 0..3
  };
  // Viewed from the named side with z up (y up from +z and -z): the right-hand direction
  // is +y from +x, -y from -x, -x from +y, +x from -y, +x from +z, -x from -z.
  const std::vector<Case> cases = {
      {"+z", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
      {"-z", {{1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"+x", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
      {"-x", {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
      {"+y", {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}}},
      {"-y", {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    ProjectionAxis axis;
    ASSERT_TRUE(ParseProjectionAxis(c.axis, &axis));
    Mesh mesh = BoxCorners();
    FillPlanarChannel(mesh, 4, axis);
    ASSERT_TRUE(mesh.mapSupport(4));
    ASSERT_EQ(mesh.getNumMapVerts(4), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh.mapVerts(4)[i], c.uv[i]) << "vertex " << i;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.mapFaces(4)[0].t[k], mesh.faces()[0].v[k]);
  }
}

// Seen from the side it is named for, a face wound counter-clockwise towards the viewer
// stays counter-clockwise in (u, v): the projection is a rotation, not a mirror.
TEST(PlanarProjection, FacesTowardTheViewerKeepTheirWinding) {
  struct Case {
    const char* axis;
    Point3 normal;
  };
  const std::vector<Case> cases = {{"+x", {1, 0, 0}}, {"-x", {-1, 0, 0}}, {"+y", {0, 1, 0}},
                                   {"-y", {0, -1, 0}}, {"+z", {0, 0, 1}}, {"-z", {0, 0, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    // A triangle facing along the normal: pick two directions a, b with a x b = normal.
    const Point3 n = c.normal;
    const Point3 a = n.x != 0 ? Point3(0, n.x, 0) : n.y != 0 ? Point3(0, 0, n.y) : Point3(n.z, 0, 0);
    const Point3 b(n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x);  // n x a
    Mesh mesh;
    mesh.setNumVerts(3);
    mesh.verts()[0] = {0, 0, 0};
    mesh.verts()[1] = a;
    mesh.verts()[2] = b;
    mesh.setNumFaces(1);
    mesh.faces()[0].v[0] = 0;
    mesh.faces()[0].v[1] = 1;
    mesh.faces()[0].v[2] = 2;
    ProjectionAxis axis;
    ASSERT_TRUE(ParseProjectionAxis(c.axis, &axis));
    FillPlanarChannel(mesh, 1, axis);
    const Point3* uv = mesh.mapVerts(1);
    const double area = (double(uv[1].x) - uv[0].x) * (double(uv[2].y) - uv[0].y) -
                        (double(uv[2].x) - uv[0].x) * (double(uv[1].y) - uv[0].y);
    EXPECT_GT(area, 0);
  }
}

TEST(PlanarProjection, FlatBoxAndNames) {
  Mesh mesh = BoxCorners();
  for (int i = 0; i < 4; ++i) mesh.verts()[i].z = 3;  // no extent along z
  FillPlanarChannel(mesh, 2, ProjectionAxis::PosX);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh.mapVerts(2)[i].y, 0.5f);

  ProjectionAxis axis;
  EXPECT_TRUE(ParseProjectionAxis("-Y", &axis));
  EXPECT_EQ(axis, ProjectionAxis::NegY);
  EXPECT_TRUE(ParseProjectionAxis("x", &axis));
  EXPECT_EQ(axis, ProjectionAxis::PosX);
  for (const char* bad : {"", "+", "w", "+w", "*x", "+xx", "up"}) EXPECT_FALSE(ParseProjectionAxis(bad, &axis)) << bad;
}

}  // namespace
}  // namespace standalone
