// Polygon triangulation: triangle count, winding, area covered and which sides are visible,
// for convex, concave and degenerate polygons.
#include "standalone/import/polygon_triangulation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace standalone {
namespace {

double SignedAreaXY(const Point3& a, const Point3& b, const Point3& c) {
  return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
}

double PolygonAreaXY(const std::vector<Point3>& p) {
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point3 &a = p[i], &b = p[(i + 1) % p.size()];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  return 0.5 * area;
}

struct Case {
  const char* name;
  std::vector<Point3> points;  // counter-clockwise in the xy plane
};

// Each polygon is split into n - 2 triangles wound as the polygon, covering exactly its area
// (so no triangle lies outside a concave polygon or overlaps another), with each polygon
// side visible exactly once and every diagonal hidden on both of its triangles.
TEST(TriangulatePolygon, CoversThePolygonAndShowsOnlyItsSides) {
  const std::vector<Case> cases = {
      {"quad", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
      {"pentagon", {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}}},
      //  L shape, reflex corner at (1, 1):
      //  +--+
      //  |  |
      //  |  +--+
      //  +-----+
      {"L", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
      // Concave quad (an arrow head) whose reflex corner comes first.
      {"arrow", {{1, 1, 0}, {0, 3, 0}, {0, 0, 0}, {3, 0, 0}}},
      // Comb: three teeth, four reflex corners.
      {"comb", {{0, 0, 0}, {5, 0, 0}, {5, 3, 0}, {4, 3, 0}, {4, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0},
                {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.points.size());
    const auto tris = TriangulatePolygon(c.points);
    ASSERT_EQ(static_cast<int>(tris.size()), n - 2);
    double area = 0;
    std::map<std::pair<int, int>, int> sideShown, diagonalShown;
    for (const PolygonTriangle& t : tris) {
      const double a = SignedAreaXY(c.points[t.corner[0]], c.points[t.corner[1]], c.points[t.corner[2]]);
      EXPECT_GT(a, 0) << "triangle wound against the polygon";
      area += a;
      for (int s = 0; s < 3; ++s) {
        int i = t.corner[s], j = t.corner[(s + 1) % 3];
        const bool side = (i + 1) % n == j || (j + 1) % n == i;
        const bool shown = (t.edges >> s) & 1u;
        if (side) sideShown[{std::min(i, j), std::max(i, j)}] += shown;
        else EXPECT_FALSE(shown) << "diagonal " << i << "-" << j << " marked visible";
      }
    }
    EXPECT_NEAR(area, PolygonAreaXY(c.points), 1e-9);
    EXPECT_EQ(static_cast<int>(sideShown.size()), n);
    for (const auto& [side, count] : sideShown) EXPECT_EQ(count, 1) << side.first << "-" << side.second;
  }
}

TEST(TriangulatePolygon, WorksInAnyPlaneAndEitherWinding) {
  // The L shape in the yz plane, wound clockwise as seen from +x.
  const std::vector<Point3> l = {{0, 0, 0}, {0, 0, 2}, {0, 1, 2}, {0, 1, 1}, {0, 2, 1}, {0, 2, 0}};
  const auto tris = TriangulatePolygon(l);
  ASSERT_EQ(tris.size(), 4u);
  double area = 0;
  for (const auto& t : tris) {
    const Point3 &a = l[t.corner[0]], &b = l[t.corner[1]], &c = l[t.corner[2]];
    // Signed area in (y, z): every triangle shares the polygon's (clockwise) winding.
    const double s = 0.5 * ((double(b.y) - a.y) * (double(c.z) - a.z) - (double(c.y) - a.y) * (double(b.z) - a.z));
    EXPECT_LT(s, 0);
    area += s;
  }
  EXPECT_NEAR(area, -3.0, 1e-9);
}

TEST(TriangulatePolygon, DegenerateAndTinyInputs) {
  EXPECT_TRUE(TriangulatePolygon({}).empty());
  EXPECT_TRUE(TriangulatePolygon({{0, 0, 0}, {1, 0, 0}}).empty());
  // A triangle: all sides visible.
  auto tri = TriangulatePolygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_EQ(tri.size(), 1u);
  EXPECT_EQ(tri[0].edges, EDGE_ALL);
  // Collinear corners, repeated corners and a non-finite corner still give n - 2 triangles
  // with valid corner numbers (a fan), never a hang or a read out of range.
  const std::vector<std::vector<Point3>> bad = {
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
      {{0, 0, 0}, {1, 0, 0}, {NAN, 1, 0}, {0, 1, 0}},
  };
  for (const auto& p : bad) {
    const auto tris = TriangulatePolygon(p);
    ASSERT_EQ(tris.size(), p.size() - 2);
    for (const auto& t : tris)
      for (int c : t.corner) EXPECT_TRUE(c >= 0 && c < static_cast<int>(p.size()));
  }
}

TEST(TriangulatePolygon, LargePolygonIsAFanWithItsSidesVisible) {
  std::vector<Point3> circle;
  const int n = kMaxEarClippingCorners + 50;
  for (int i = 0; i < n; ++i)
    circle.push_back({static_cast<float>(std::cos(i * 2 * M_PI / n)), static_cast<float>(std::sin(i * 2 * M_PI / n)), 0});
  const auto tris = TriangulatePolygon(circle);
  ASSERT_EQ(static_cast<int>(tris.size()), n - 2);
  int visible = 0;
  for (const auto& t : tris) visible += ((t.edges & EDGE_A) != 0) + ((t.edges & EDGE_B) != 0) + ((t.edges & EDGE_C) != 0);
  EXPECT_EQ(visible, n);
}

}  // namespace
// Four corners go the unrolled way: the same triangles, corner for corner and side for side,
// as the clipping loop gives, for convex quads, a reflex corner at each place, bow-ties,
// repeated and collinear corners, quads in every plane and winding, no plane at all and
// non-finite corners, and random quads on a small grid (where ties are common).
TEST(TriangulatePolygon, QuadsTriangulateAsTheClippingLoopDoes) {
  std::vector<std::vector<Point3>> quads = {
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},           // convex
      {{0, 0, 0}, {2, 0, 0}, {0.5f, 0.5f, 0}, {0, 2, 0}},     // reflex at corner 2
      {{0.5f, 0.5f, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}},     // reflex at corner 0
      {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}},           // bow-tie
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}},           // a repeated corner
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}},           // collinear corners
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},           // no plane
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},           // clockwise
      {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}},           // in the yz plane
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},           // in the zx plane
      {{0, 0, 0}, {1, 0, 0}, {NAN, 1, 0}, {0, 1, 0}},         // not a number
      {{0, 0, 0}, {1, 0, 0}, {INFINITY, 1, 0}, {0, 1, 0}},    // infinite
  };
  unsigned seed = 3;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 16) % 4);
  };
  for (int i = 0; i < 400; ++i) {
    std::vector<Point3> q(4);
    for (Point3& p : q) p = {next(), next(), i % 3 == 0 ? next() : 0.0f};
    quads.push_back(q);
  }
  TriangulationScratch scratch;
  std::vector<PolygonTriangle> unrolled, looped;
  for (std::size_t k = 0; k < quads.size(); ++k) {
    TriangulateQuad(quads[k], unrolled, scratch);
    TriangulateByEarClipping(quads[k], looped, scratch);
    ASSERT_EQ(unrolled.size(), looped.size()) << "quad " << k;
    for (std::size_t t = 0; t < looped.size(); ++t) {
      EXPECT_EQ(unrolled[t].edges, looped[t].edges) << "quad " << k << " triangle " << t;
      for (int c = 0; c < 3; ++c) EXPECT_EQ(unrolled[t].corner[c], looped[t].corner[c]) << "quad " << k;
    }
  }
}

}  // namespace standalone
