// The check's answers on drawn layouts with answers worked out by hand: islands at known
// gaps and the first mip level at which they bleed, a mirrored island, overlapping islands,
// islands across u = 1 and across a UDIM border, a zero-area face, and islands of known
// texel density. Every class is found in full, and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "standalone/check/check_fixtures.h"

namespace check {
namespace {

constexpr double kT = 1.0 / 1024;  // one texel at 1024 x 1024

// Columns: flipped, overlapping, outside, across a UDIM border, zero-area faces; islands;
// the smallest gap in texels; the first bleeding mip level.
struct Expected {
  long long flipped, overlapping, outside, udimBorder, zeroArea;
  int islands;
  std::optional<double> gap;
  std::optional<int> mip;
};
constexpr std::nullopt_t kNone = std::nullopt;

struct Case {
  const char* name;
  std::function<void(DrawnLayout&)> draw;
  Expected expected;
  bool udim = false;
};

// Two 128-texel squares side by side, the left one's right side at u = 1/2 (a border of
// every mip level up to 512 texels), the right one g texels further:
//
//   +------+ g +------+      texel 511 is the left island's last, the right island's first
//   |  A   |<->|  B   |      at level m is 512 / 2^m + floor(g / 2^m): they are the same or
//   +------+   +------+      neighbours, and so bleed, from the first level where 2^m > g.
void Apart(DrawnLayout& l, double g) {
  l.Rectangle(384 * kT, 384 * kT, 512 * kT, 512 * kT);
  l.Rectangle((512 + g) * kT, 384 * kT, (640 + g) * kT, 512 * kT);
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"touching", [](DrawnLayout& l) { Apart(l, 0); }, {0, 0, 0, 0, 0, 2, 0, 0}},
      {"half a texel", [](DrawnLayout& l) { Apart(l, 0.5); }, {0, 0, 0, 0, 0, 2, 0.5, 0}},
      {"one texel", [](DrawnLayout& l) { Apart(l, 1); }, {0, 0, 0, 0, 0, 2, 1, 1}},
      {"two texels", [](DrawnLayout& l) { Apart(l, 2); }, {0, 0, 0, 0, 0, 2, 2, 2}},
      {"four texels", [](DrawnLayout& l) { Apart(l, 4); }, {0, 0, 0, 0, 0, 2, 4, 3}},
      {"eight texels", [](DrawnLayout& l) { Apart(l, 8); }, {0, 0, 0, 0, 0, 2, 8, 4}},
      {"sixteen texels", [](DrawnLayout& l) { Apart(l, 16); }, {0, 0, 0, 0, 0, 2, 16, 5}},
      // Off the level borders: A ends at texel 200, B starts at 216; at level 4 (16-texel
      // texels) A's last is 12 (192..208), B's first 13 (208..224).
      {"sixteen texels, unaligned",
       [](DrawnLayout& l) {
         l.Rectangle(100 * kT, 384 * kT, 200 * kT, 512 * kT);
         l.Rectangle(216 * kT, 384 * kT, 300 * kT, 512 * kT);
       },
       {0, 0, 0, 0, 0, 2, 16, 4}},
      // Corner to corner only, four texels apart on each axis: at level 3 A's last texel and
      // B's first are diagonal neighbours ((63, 63) and (64, 64)), on either diagonal.
      {"four texels diagonally",
       [](DrawnLayout& l) {
         l.Rectangle(384 * kT, 384 * kT, 512 * kT, 512 * kT);
         l.Rectangle(516 * kT, 516 * kT, 644 * kT, 644 * kT);
       },
       {0, 0, 0, 0, 0, 2, 4 * std::sqrt(2.0), 3}},
      {"four texels along the other diagonal",
       [](DrawnLayout& l) {
         l.Rectangle(516 * kT, 384 * kT, 644 * kT, 512 * kT);
         l.Rectangle(384 * kT, 516 * kT, 512 * kT, 644 * kT);
       },
       {0, 0, 0, 0, 0, 2, 4 * std::sqrt(2.0), 3}},
      // One island alone, drawn clockwise: both its faces flipped.
      {"mirrored island", [](DrawnLayout& l) { l.Rectangle(0.25, 0.25, 0.5, 0.5, 1, true); },
       {2, 0, 0, 0, 0, 1, kNone, kNone}},
      // Two islands over each other: all four faces overlap, no gap, bleeding at once.
      {"overlapping islands",
       [](DrawnLayout& l) {
         l.Rectangle(0.2, 0.2, 0.5, 0.5);
         l.Rectangle(0.4, 0.4, 0.7, 0.7);
       },
       {0, 4, 0, 0, 0, 2, 0, 0}},
      // An island inside one face of another: no sides near each other, yet 0 apart.
      {"island within a face",
       [](DrawnLayout& l) {
         l.Lone({0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.1f, 0.9f, 0});
         l.Rectangle(0.2, 0.2, 0.3, 0.3);
       },
       {0, 3, 0, 0, 0, 2, 0, 0}},
      {"island across u = 1", [](DrawnLayout& l) { l.Rectangle(0.9, 0.4, 1.1, 0.6); }, {0, 0, 2, 0, 0, 1, kNone, kNone}},
      // With UDIM tiles: the island across u = 2 lies in tiles 1002 and 1003; u = 1 is
      // still tile 1001, so the square ending there crosses nothing.
      {"island across a UDIM border",
       [](DrawnLayout& l) {
         l.Rectangle(1.9, 0.4, 2.1, 0.6);
         l.Rectangle(0.5, 0.4, 1.0, 0.6);
       },
       {0, 0, 2, 2, 0, 2, kNone, kNone},
       true},
      {"zero-area face",
       [](DrawnLayout& l) {
         l.Rectangle(0.1, 0.1, 0.2, 0.2);
         l.Lone({0.5f, 0.5f, 0}, {0.6f, 0.6f, 0}, {0.7f, 0.7f, 0});
       },
       {0, 0, 0, 0, 1, 2, kNone, kNone}},
  };
  return cases;
}

TEST(CheckLayout, DrawnFixturesFindEveryClassAndNothingElse) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    DrawnLayout l;
    c.draw(l);
    CheckSettings settings;
    settings.udimTiles = c.udim;
    NodeReport r;
    ASSERT_TRUE(CheckLayout(l.Input(), settings, &r));
    EXPECT_EQ(r.faces, static_cast<long long>(l.mapFaces.size()));
    EXPECT_EQ(r.flipped, c.expected.flipped);
    EXPECT_EQ(r.overlapping, c.expected.overlapping);
    EXPECT_EQ(r.outside, c.expected.outside);
    EXPECT_EQ(r.udimBorder, c.expected.udimBorder);
    EXPECT_EQ(r.zeroArea, c.expected.zeroArea);
    EXPECT_EQ(r.unplaced, 0);
    EXPECT_EQ(r.islands.size(), static_cast<std::size_t>(c.expected.islands));
    ASSERT_EQ(r.minGap.has_value(), c.expected.gap.has_value());
    if (c.expected.gap) {
      EXPECT_NEAR(r.minGap->texels, *c.expected.gap, 1e-9);
    }
    EXPECT_EQ(r.firstBleedingMip, c.expected.mip);
  }
}

// Density: three squares of equal UV size over world squares of 1, 1/2 and 2 units: the
// second has twice the first's texels per world unit, the third half.
TEST(CheckLayout, TexelDensityOfKnownIslands) {
  DrawnLayout l;
  l.Rectangle(0.0, 0.0, 0.1, 0.1, 10);   // 0.1 UV over 1 world unit: 102.4 texels per unit
  l.Rectangle(0.3, 0.0, 0.4, 0.1, 5);    // over 0.5
  l.Rectangle(0.6, 0.0, 0.7, 0.1, 20);   // over 2
  CheckSettings settings;
  settings.density = std::pair(100.0, 110.0);
  NodeReport r;
  ASSERT_TRUE(CheckLayout(l.Input(), settings, &r));
  ASSERT_EQ(r.islands.size(), 3u);
  EXPECT_NEAR(*r.islands[0].texelDensity, 102.4, 1e-3);
  EXPECT_NEAR(*r.islands[1].texelDensity, 204.8, 1e-3);
  EXPECT_NEAR(*r.islands[2].texelDensity, 51.2, 1e-3);
  EXPECT_NEAR(*r.density.min, 51.2, 1e-3);
  EXPECT_NEAR(*r.density.max, 204.8, 1e-3);
  EXPECT_NEAR(*r.density.mean, 358.4 / 3, 1e-3);
  EXPECT_EQ(r.densityOutliers, (std::vector<int>{1, 2}));
  EXPECT_NEAR(r.islands[0].uvArea, 0.01, 1e-6);
  EXPECT_NEAR(r.islands[2].worldArea, 4, 1e-4);
  // Three disjoint squares of 0.01 each: 3 % of the texel centres.
  EXPECT_NEAR(r.coverage, 0.03, 0.001);
}

// --min-padding: every pair closer than it, with its gap; pairs at it or beyond are not.
//
//   [A] 2 [B] 6 [C]      A-B 2 texels, B-C 6, A-C 8 + B's width
TEST(CheckLayout, PairsUnderThePadding) {
  DrawnLayout l;
  l.Rectangle(100 * kT, 100 * kT, 110 * kT, 110 * kT);
  l.Rectangle(112 * kT, 100 * kT, 122 * kT, 110 * kT);
  l.Rectangle(128 * kT, 100 * kT, 138 * kT, 110 * kT);
  for (const auto& [padding, pairs] : std::vector<std::pair<double, std::vector<IslandPair>>>{
           {2, {}}, {3, {{0, 1, 2}}}, {7, {{0, 1, 2}, {1, 2, 6}}}, {20, {{0, 1, 2}, {0, 2, 18}, {1, 2, 6}}}}) {
    SCOPED_TRACE(padding);
    CheckSettings settings;
    settings.minPadding = padding;
    NodeReport r;
    ASSERT_TRUE(CheckLayout(l.Input(), settings, &r));
    ASSERT_EQ(r.closePairs.size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(r.closePairs[i].a, pairs[i].a);
      EXPECT_EQ(r.closePairs[i].b, pairs[i].b);
      EXPECT_NEAR(r.closePairs[i].texels, pairs[i].texels, 1e-6);
    }
    EXPECT_EQ(r.minGap, (IslandPair{0, 1, r.minGap->texels}));
  }
}

// Far apart: the search distance grows until the two islands meet it.
TEST(CheckLayout, GapOfIslandsFarApart) {
  DrawnLayout l;
  l.Rectangle(0.0, 0.0, 0.1, 0.1);
  l.Rectangle(0.9, 0.0, 1.0, 0.1);
  CheckSettings settings;
  NodeReport r;
  ASSERT_TRUE(CheckLayout(l.Input(), settings, &r));
  ASSERT_TRUE(r.minGap);
  EXPECT_NEAR(r.minGap->texels, 0.8 * 1024, 1e-3);
  // 819 texels apart: at level 8 (4 x 4 texels) A holds texel 0, B texel 3; at level 9 the
  // two texels of a row are neighbours.
  EXPECT_EQ(r.firstBleedingMip, 9);
}

// Faces the fill cannot place: a corner index past the map vertices (no island at all), and
// a corner that is not a number (the fill leaves it out: unplaced, and it holds no texels).
TEST(CheckLayout, UnplacedFacesAreCountedAndTakeNoPart) {
  DrawnLayout l;
  l.Rectangle(0.1, 0.1, 0.2, 0.2);
  l.Lone({0.5f, 0.5f, 0}, {0.6f, 0.5f, 0}, {0.5f, std::nanf(""), 0});
  l.Triangle(0, 1, 99, false);
  LayoutInput in = l.Input();
  l.findings[2] &= static_cast<unsigned char>(~kFaceReportPlaced);  // as the fill reports it
  l.findings[3] = 0;
  NodeReport r;
  ASSERT_TRUE(CheckLayout(in, CheckSettings{}, &r));
  EXPECT_EQ(r.faces, 4);
  EXPECT_EQ(r.unplaced, 2);
  EXPECT_EQ(r.islands.size(), 2u);
  EXPECT_FALSE(r.minGap);
  EXPECT_FALSE(r.firstBleedingMip);
}

}  // namespace
}  // namespace check
