// The 5 x 5 filter and its point-reflected border.
#include "spline/gaussian_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "spline/spline_memory.h"
#include "spline/spline_test_support.h"
#include "standalone/runtime/host_state.h"

namespace {

Pixel4 Gray(int v) { return {v, v, v, v}; }

// Owns an image returned by the filter code.
struct Image {
  Pixel4* p;
  explicit Image(Pixel4* q) : p(q) {}
  ~Image() { ReleaseImage(p); }
  const Pixel4& operator[](std::size_t i) const { return p[i]; }
};

TEST(GaussianKernel, SumsTo273AndIsSymmetric) {
  int sum = 0;
  for (int i = 0; i < 25; ++i) {
    sum += GaussianKernel[i];
    EXPECT_EQ(GaussianKernel[i], GaussianKernel[24 - i]);
    EXPECT_EQ(GaussianKernel[i], GaussianKernel[(i % 5) * 5 + i / 5]);
  }
  EXPECT_EQ(sum, 273);
}

// A 4 x 3 ramp in x (0, 100, 200, 300) continues linearly into the border, and the filter
// gives it back unchanged.
TEST(ExtendBorder, LinearRampContinuesThroughTheBorder) {
  std::vector<Pixel4> ramp;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) ramp.push_back(Gray(100 * x));
  Image e(ExtendBorder(ramp.data(), 4, 3));
  ASSERT_NE(e.p, nullptr);
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 8; ++col) EXPECT_EQ(e[row * 8 + col], Gray(100 * (col - 2))) << col << "," << row;
  Image f(GaussianFilter(ramp.data(), GaussianKernel, 4, 3));
  ASSERT_NE(f.p, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f[i], ramp[i]);
}

// Corners are reflections of reflections: on v(x, y) = x * y, 2 * (2 v(0,0) - v(2,0)) - ... gives
// the product of the reflected coordinates, (-2) * (-2) = 4 at the top-left corner.
TEST(ExtendBorder, CornersAreReflectionsOfReflections) {
  std::vector<Pixel4> img;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) img.push_back({x * y, x + y, 7, 10 * x - y});
  Image e(ExtendBorder(img.data(), 5, 4));
  ASSERT_NE(e.p, nullptr);
  for (int y = -2; y < 6; ++y)
    for (int x = -2; x < 7; ++x)
      EXPECT_EQ(e[(y + 2) * 9 + (x + 2)], (Pixel4{x * y, x + y, 7, 10 * x - y})) << x << "," << y;
}

// Along a side of 2 the outer border pixel repeats the nearer edge pixel; the inner one keeps
// its reflection. Row (10, 30): -2 -> 10, -1 -> -10, 2 -> 50, 3 -> 30.
TEST(ExtendBorder, SideOfTwoRepeatsTheEdgeOutside) {
  const std::vector<Pixel4> img = {Gray(10), Gray(30), Gray(10), Gray(30)};  // 2 x 2
  Image e(ExtendBorder(img.data(), 2, 2));
  ASSERT_NE(e.p, nullptr);
  const int expected[6] = {10, -10, 10, 30, 50, 30};
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 6; ++col) EXPECT_EQ(e[row * 6 + col], Gray(expected[col])) << col << "," << row;
}

struct FilterCase {
  const char* name;
  int fill;  // every pixel
  int expected;
};

TEST(GaussianFilter, ConstantsAndClamping) {
  const FilterCase cases[] = {
      {"zero", 0, 0},           {"mid", 0x1234, 0x1234},     {"full", 0xffff, 0xffff},
      {"above full", 0x20000, 0xffff}, {"negative", -500, 0},
  };
  for (const auto& c : cases) {
    const std::vector<Pixel4> img(7 * 6, Gray(c.fill));
    Image f(GaussianFilter(img.data(), GaussianKernel, 7, 6));
    ASSERT_NE(f.p, nullptr);
    for (int i = 0; i < 42; ++i) ASSERT_EQ(f[i], Gray(c.expected)) << c.name << " pixel " << i;
  }
}

// 273 at (5, 5) of an 11 x 11 zero image spreads into the kernel itself; alpha alike.
TEST(GaussianFilter, SinglePixelBecomesTheKernel) {
  std::vector<Pixel4> img(11 * 11);
  img[5 * 11 + 5] = {273, 0, 546, 273};
  Image f(GaussianFilter(img.data(), GaussianKernel, 11, 11));
  ASSERT_NE(f.p, nullptr);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) {
      const bool inside = x >= 3 && x <= 7 && y >= 3 && y <= 7;
      const int k = inside ? GaussianKernel[(y - 3) * 5 + (x - 3)] : 0;
      EXPECT_EQ(f[y * 11 + x], (Pixel4{k, 0, 2 * k, k})) << x << "," << y;
    }
  EXPECT_EQ(f[5 * 11 + 5].r, 41);
  EXPECT_EQ(f[3 * 11 + 3].a, 1);
}

// Truncation toward zero: 272 / 273 is 0, and a small negative sum is 0, not -1.
TEST(GaussianFilter, DivisionTruncates) {
  std::vector<Pixel4> img(9 * 9);
  img[4 * 9 + 4] = {272, 546, -1, 10 * 273 + 272};
  Image f(GaussianFilter(img.data(), GaussianKernel, 9, 9));
  ASSERT_NE(f.p, nullptr);
  EXPECT_EQ(f[4 * 9 + 4], (Pixel4{40, 82, 0, 450}));  // 272 * 41 / 273 = 40.85, 3002 * 41 / 273 = 450.85
  EXPECT_EQ(f[2 * 9 + 2], (Pixel4{0, 2, 0, 10}));      // weight 1
}

TEST(GaussianFilter, OutOfMemoryTellsTheUserAndReleases) {
  const std::vector<Pixel4> img(5 * 5, Gray(7));
  for (int failing : {1, 2}) {  // the extended copy, then the output
    standalone::ResetHostState();
    FailSplineAllocation(failing);
    EXPECT_EQ(GaussianFilter(img.data(), GaussianKernel, 5, 5), nullptr);
    FailSplineAllocation(0);
    ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u);
    EXPECT_EQ(standalone::Host().messageBoxes[0].text, "Unable to create temporary bitmap for filtering.\n");
    EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Memory Error!");
    EXPECT_EQ(standalone::Host().messageBoxes[0].type, MB_OK);
  }
  // ExtendBorder itself says nothing.
  standalone::ResetHostState();
  FailSplineAllocation(1);
  EXPECT_EQ(ExtendBorder(img.data(), 5, 5), nullptr);
  FailSplineAllocation(0);
  EXPECT_TRUE(standalone::Host().messageBoxes.empty());
}

}  // namespace
