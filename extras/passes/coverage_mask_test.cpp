// The coverage mask marks exactly what the bake pass's textured triangle writes: compared
// with DrawTexturedTriangle itself over a table of awkward triangles and many random ones.
#include "extras/passes/coverage_mask.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "extras/passes/test_images.h"

namespace {

using extras_test::RecordingBitmap;
using Triangle = std::array<TexVertex, 3>;

TexVertex V(float x, float y) { return {x, y, 1.0f, 0.0f, 0.0f}; }

// What DrawTexturedTriangle writes for t into a w x h destination.
std::vector<std::uint8_t> Drawn(const Triangle& t, int w, int h) {
  RecordingBitmap destination(w, h);
  auto texture = extras_test::MakeImage(1, 1);
  DrawTexturedTriangle(&destination, t.data(), texture.get(), 0xFFFF);
  return destination.written;
}

std::vector<std::uint8_t> Marked(const Triangle& t, int w, int h) {
  CoverageMask mask;
  EXPECT_TRUE(mask.Allocate(w, h));
  MarkTriangleCoverage(t.data(), &mask);
  return mask.covered;
}

TEST(MarkTriangleCoverage, SameAsTheTexturedTriangle) {
  struct Case {
    const char* name;
    Triangle t;
  };
  const std::vector<Case> cases = {
      {"right triangle", {V(0, 0), V(4, 0), V(0, 4)}},
      {"its clockwise twin draws nothing", {V(0, 0), V(0, 4), V(4, 0)}},
      {"flat: three equal y", {V(0, 2), V(3, 2), V(6, 2)}},
      {"collinear", {V(0, 0), V(2, 2), V(4, 4)}},
      {"fractional corners", {V(0.5f, 0.25f), V(7.75f, 1.5f), V(3.3f, 6.9f)}},
      {"top vertex at y = 0.5 starts at row 1", {V(1, 0.5f), V(6, 3), V(2, 7)}},
      {"sliver along a diagonal", {V(0, 0), V(8, 8.001f), V(8, 8)}},
      {"thin horizontal sliver", {V(0, 3), V(8, 3), V(8, 3.01f)}},
      {"middle vertex on the left", {V(5, 0), V(7, 7), V(0, 4)}},
      {"equal top y, middle key 3", {V(2, 1), V(6, 1), V(4, 6)}},
      {"whole image", {V(0, 0), V(16, 0), V(0, 16)}},
      {"beyond the right and top edges", {V(10, 10), V(20, 12), V(12, 20)}},
      {"below row 0 (y < 0)", {V(1, -3), V(9, -1), V(4, 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Marked(c.t, 16, 16), Drawn(c.t, 16, 16));
  }
}

// Two triangles that share an edge: their marks add up to the rasteriser's, each pixel once.
TEST(MarkTriangleCoverage, SharedEdgesAreMarkedOnce) {
  const Triangle a = {V(0.3f, 0.2f), V(11.7f, 2.4f), V(4.1f, 9.6f)};
  const Triangle b = {V(11.7f, 2.4f), V(10.2f, 11.3f), V(4.1f, 9.6f)};
  const auto ma = Marked(a, 12, 12), mb = Marked(b, 12, 12);
  EXPECT_EQ(ma, Drawn(a, 12, 12));
  EXPECT_EQ(mb, Drawn(b, 12, 12));
  for (std::size_t i = 0; i < ma.size(); ++i) EXPECT_FALSE(ma[i] && mb[i]) << "pixel " << i;
}

TEST(MarkTriangleCoverage, RandomTrianglesMatchTheRasteriser) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(0.0f, 24.0f);
  std::uniform_int_distribution<int> snap(0, 3);
  for (int i = 0; i < 3000; ++i) {
    Triangle t;
    for (TexVertex& v : t) {
      v = V(coordinate(random), coordinate(random));
      // Often on whole or half pixels, where the ties are.
      if (snap(random) == 0) v = V(std::round(v.x), std::round(v.y));
      if (snap(random) == 1) v = V(std::round(v.x * 2) / 2, std::round(v.y * 2) / 2);
    }
    ASSERT_EQ(Marked(t, 24, 24), Drawn(t, 24, 24)) << "triangle " << i;
  }
}

TEST(CoverageMask, AllocateAndOutsideReads) {
  CoverageMask mask;
  ASSERT_TRUE(mask.Allocate(3, 2));
  EXPECT_EQ(mask.covered.size(), 6u);
  mask.covered[5] = 1;
  EXPECT_TRUE(mask.At(2, 1));
  EXPECT_FALSE(mask.At(3, 1));
  EXPECT_FALSE(mask.At(-1, 0));
  ASSERT_TRUE(mask.Allocate(-4, 5));  // a negative size is empty
  EXPECT_EQ(mask.width, 0);
  EXPECT_TRUE(mask.covered.empty());
  // An empty mask marks nothing and reads nothing.
  const Triangle t = {V(0, 0), V(4, 0), V(0, 4)};
  MarkTriangleCoverage(t.data(), &mask);
}

}  // namespace
