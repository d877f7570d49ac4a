// Reduce, expand, subtract, add and scale.
#include "spline/pyramid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spline/spline_memory.h"
#include "spline/spline_test_support.h"
#include "standalone/runtime/host_state.h"

namespace {

// Checks the pyramid operations against the plain filter, against hand-worked values and against
// each other. Take copies each returned image into a vector and releases it at once, so the tests
// compare by value and own no raw buffers. The last test makes the allocations inside each
// operation fail one after another and reads the message recorded by the standalone host.
Pixel4 Gray(int v) { return {v, v, v, v}; }

// The count n must equal the image's pixel count, since it alone bounds the copy, and the image
// must not be null.
std::vector<Pixel4> Take(Pixel4* image, std::size_t n) {
  std::vector<Pixel4> v(image, image + n);
  ReleaseImage(image);
  return v;
}

// The same seed gives the same pixels on each run, because unsigned overflow wraps by definition.
// Colour channels lie in 0 ... 0xffff and alpha is fixed at 77.
std::vector<Pixel4> Noise(std::size_t n, unsigned seed) {
  std::vector<Pixel4> v(n);
  for (auto& p : v) {
    seed = seed * 1103515245u + 12345u;
    p = {static_cast<int>(seed >> 16 & 0xffff), static_cast<int>(seed & 0xffff), static_cast<int>(seed >> 8 & 0xffff), 77};
  }
  return v;
}

// 6 x 4 reduces to 3 x 2: the filtered pixels at the even columns of the even rows.
TEST(ReduceImage, KeepsEvenPixelsOfTheFilteredImage) {
  const auto img = Noise(24, 5);
  const auto filtered = Take(GaussianFilter(img.data(), GaussianKernel, 6, 4), 24);
  const auto reduced = Take(ReduceImage(img.data(), 6, 4), 6);
  // Each index is y * 6 + x in the unreduced image, so (2,2) is 2 * 6 + 2 = 14.
  const int picks[6] = {0, 2, 4, 12, 14, 16};  // (0,0) (2,0) (4,0) (0,2) (2,2) (4,2)
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reduced[i], filtered[picks[i]]) << i;
}

TEST(ExpandImage, ConstantStaysConstantAtTwiceTheSize) {
  // Odd sides are fine for expansion, and the doubled sides are even, as the reduction further
  // down requires.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{5, 4}}) {
    // The channels differ, so one that was swapped or treated differently would show.
    const std::vector<Pixel4> img(w * h, Pixel4{0x1234, 0, 0xffff, 9});
    const auto big = Take(ExpandImage(img.data(), w, h), 4 * w * h);
    for (const auto& p : big) ASSERT_EQ(p, (Pixel4{0x1234, 0, 0xffff, 9})) << w << "x" << h;
    const auto back = Take(ReduceImage(big.data(), 2 * w, 2 * h), w * h);
    EXPECT_EQ(back, img);
  }
}

// No gain: a replicated step is smoothed, not multiplied (a 2 x 1 image 0 | 400).
TEST(ExpandImage, ReplicatesThenSmooths) {
  const std::vector<Pixel4> img = {Gray(0), Gray(400)};
  const auto big = Take(ExpandImage(img.data(), 2, 1), 8);
  // Row of the doubled image 0 0 400 400, border -2: 2*0-400 = -400 .. 800: sums per column.
  const std::vector<Pixel4> doubled = {Gray(0), Gray(0), Gray(400), Gray(400), Gray(0), Gray(0), Gray(400), Gray(400)};
  EXPECT_EQ(big, Take(GaussianFilter(doubled.data(), GaussianKernel, 4, 2), 8));
  // 200 is halfway between 0 and 400. Columns 1 and 2 lie on either side of the step, so the edge
  // must stay in its place after smoothing.
  EXPECT_LT(big[1].r, 200);
  EXPECT_GT(big[2].r, 200);
}

TEST(CombineImages, SubtractAddScale) {
  const auto a = Noise(12, 1), b = Noise(12, 2);
  for (const auto& p : Take(SubtractImages(a.data(), a.data(), 4, 3), 12)) EXPECT_EQ(p, Pixel4{});
  const std::vector<Pixel4> full(12, Gray(0xffff));
  // 0xffff + 0xffff = 0x1fffe no longer fits 16 bits, which shows that sums are not limited.
  for (const auto& p : Take(AddImages(full.data(), full.data(), 4, 3), 12)) EXPECT_EQ(p, Gray(0x1fffe));
  const auto d = Take(SubtractImages(a.data(), b.data(), 4, 3), 12);
  // The differences may be negative; adding b back must still give a exactly.
  const auto s = Take(AddImages(d.data(), b.data(), 4, 3), 12);
  EXPECT_EQ(s, a);
  auto scaled = a;
  ScaleImage(scaled.data(), 4, 3, 1);
  EXPECT_EQ(scaled, a);
  ScaleImage(scaled.data(), 4, 3, -3);
  // The earlier scaling by 1 left the values equal to a. The largest magnitude is 3 * 65535 =
  // 196605, so the plain signed products here cannot overflow.
  EXPECT_EQ(scaled[5], (Pixel4{-3 * a[5].r, -3 * a[5].g, -3 * a[5].b, -3 * a[5].a}));
}

// Each allocation an operation makes, failing in turn: the message that names it, a null
// result, and (checked by the leak sanitizer) nothing left allocated.
TEST(PyramidOperations, EveryOutOfMemoryHasItsMessage) {
  const auto img = Noise(16, 3);
  const std::string filtering = "Unable to create temporary bitmap for filtering.\n";
  struct Case {
    const char* name;
    // Counted from 1. The filter makes two allocations, so the halved image of a reduction is the
    // third, while an expansion allocates its doubled image first and the filter's two become 2
    // and 3.
    int failing;  // which allocation of the operation fails
    std::string text;
    std::function<Pixel4*()> run;
  };
  const std::vector<Case> cases = {
      {"reduce, extended copy", 1, filtering, [&] { return ReduceImage(img.data(), 4, 4); }},
      {"reduce, filtered", 2, filtering, [&] { return ReduceImage(img.data(), 4, 4); }},
      {"reduce, halved", 3, "Unable to create temporary bitmap for reduction.\n", [&] { return ReduceImage(img.data(), 4, 4); }},
      {"expand, doubled", 1, "Unable to create temporary bitmap for expansion.\n", [&] { return ExpandImage(img.data(), 4, 4); }},
      {"expand, extended copy", 2, filtering, [&] { return ExpandImage(img.data(), 4, 4); }},
      {"expand, filtered", 3, filtering, [&] { return ExpandImage(img.data(), 4, 4); }},
      {"subtract", 1, "Unable to create temporary bitmap for subtraction.\n", [&] { return SubtractImages(img.data(), img.data(), 4, 4); }},
      {"add", 1, "Unable to create temporary bitmap for addition.\n", [&] { return AddImages(img.data(), img.data(), 4, 4); }},
  };
  for (const auto& c : cases) {
    // Clears the messages of the previous case, so that the count of exactly one below belongs to
    // this case.
    standalone::ResetHostState();
    FailSplineAllocation(c.failing);
    Pixel4* result = c.run();
    // Set back before the checks, so that no pending failure outlasts its case, the last one
    // included.
    FailSplineAllocation(0);
    EXPECT_EQ(result, nullptr) << c.name;
    // Has an image to free only if the operation unexpectedly succeeded, which keeps a leak from
    // being reported on top of the failed check.
    ReleaseImage(result);
    // Asserted rather than expected, because the next checks index the first message.
    ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u) << c.name;
    EXPECT_EQ(standalone::Host().messageBoxes[0].text, c.text) << c.name;
    EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Memory Error!") << c.name;
  }
}

}  // namespace
