// The check's fast paths against plain references on random layouts: the mip levels reduced
// from the level below (and those the smallest gap rules out) against every level
// rasterised, and the gaps found through outline faces and a grid against every pair of
// faces measured.
#include <gtest/gtest.h>

#include <random>

#include "standalone/check/check_fixtures.h"
#include "standalone/check/convex_distance.h"
#include "standalone/check/layout_islands.h"
#include "standalone/check/mip_bleed.h"

namespace check {
namespace {

// Islands of a few triangles fanned around a random centre, some reaching past the square.
DrawnLayout RandomLayout(std::mt19937& random, int islands) {
  std::uniform_real_distribution<float> where(-0.1f, 1.1f), size(0.002f, 0.08f), turn(0.0f, 6.2832f);
  DrawnLayout l;
  for (int i = 0; i < islands; ++i) {
    const float cu = where(random), cv = where(random), r = size(random);
    const int centre = static_cast<int>(l.mapVerts.size());
    l.mapVerts.push_back({cu, cv, 0});
    l.world.push_back({cu, cv, 0});
    const int spokes = 3 + i % 3;
    const float start = turn(random);
    for (int k = 0; k < spokes; ++k) {
      const float a = start + 6.2832f * k / spokes;
      const Point3 p{cu + r * std::cos(a), cv + r * std::sin(a), 0};
      l.mapVerts.push_back(p);
      l.world.push_back(p);
    }
    for (int k = 0; k < spokes; ++k) l.Triangle(centre, centre + 1 + k, centre + 1 + (k + 1) % spokes, false);
  }
  return l;
}

// The plain reference of the smallest gap: every pair of solid faces of different islands.
std::optional<double> GapByEveryPair(const LayoutInput& in, const std::vector<int>& island, int w, int h) {
  std::optional<double> best;
  TileFaces tile;
  auto clipped = [&](int f, TexelPoint* out) {
    TexelPoint t[3];
    TileTexelCorners(in, f, tile, w, h, t);
    return ClipToRectangle(t, w, h, out);
  };
  for (int f = 0; f < in.faceCount; ++f)
    for (int g = f + 1; g < in.faceCount; ++g) {
      if (island[f] == island[g]) continue;
      TexelPoint p[7], q[7];
      const int n = clipped(f, p), m = clipped(g, q);
      if (n < 3 || m < 3) continue;
      const double d = ConvexDistance(p, n, q, m);
      if (!best || d < *best) best = d;
    }
  return best;
}

TEST(CheckReference, FastPathsAgreeWithPlainOnes) {
  std::mt19937 random(2027);
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {5, 5}, {17, 9}, {33, 65}, {640, 480}, {1024, 1024}, {1000, 1000}};
  for (int round = 0; round < 40; ++round) {
    DrawnLayout l = RandomLayout(random, 2 + round % 7);
    const LayoutInput in = l.Input();
    std::vector<int> island;
    FindIslands(in, &island);
    TileFaces tile;
    for (int f = 0; f < in.faceCount; ++f) tile.faces.push_back(f);
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << w << " x " << h);
      BleedResult fast, plain;
      ASSERT_TRUE(FirstBleedingLevel(in, island, tile, w, h, 0, &fast));
      ASSERT_TRUE(FirstBleedingLevelByRaster(in, island, tile, w, h, &plain));
      EXPECT_EQ(fast.level, plain.level);
      EXPECT_EQ(fast.islands, plain.islands);

      CheckSettings settings;
      settings.width = w;
      settings.height = h;
      NodeReport r;
      ASSERT_TRUE(CheckLayout(in, settings, &r));
      EXPECT_EQ(r.firstBleedingMip, plain.level);  // the levels ruled out by the gap bleed not
      const std::optional<double> gap = GapByEveryPair(in, island, w, h);
      ASSERT_EQ(r.minGap.has_value(), gap.has_value());
      if (gap) {
        EXPECT_NEAR(r.minGap->texels, *gap, 1e-9 * (1 + *gap));
      }
    }
  }
}

// A tile's first bleeding level by hand on a size that does not halve evenly: 5 texels wide,
// then 3, 2, 1. Islands at u 0..0.2 and 0.6..0.8 of a 5 x 1 image: texels 0 and 3 at level 0
// (two apart), at level 1 (3 texels of 1/3) texels 0 and 1..2: neighbours.
TEST(CheckReference, UnevenLevelsAreRasterisedAfresh) {
  DrawnLayout l;
  l.Rectangle(0.0, 0.0, 0.2, 1.0);
  l.Rectangle(0.6, 0.0, 0.8, 1.0);
  const LayoutInput in = l.Input();
  std::vector<int> island;
  FindIslands(in, &island);
  TileFaces tile;
  tile.faces = {0, 1, 2, 3};
  BleedResult result;
  ASSERT_TRUE(FirstBleedingLevel(in, island, tile, 5, 1, 0, &result));
  EXPECT_EQ(result.level, 1);
  EXPECT_EQ(result.islands, std::pair(0, 1));
}

}  // namespace
}  // namespace check
