// The spline blend, run through both the fast SplineBlend and the literal reference.
#include "spline/spline_blend.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "spline/pyramid_depth.h"
#include "spline/reference_spline.h"
#include "spline/spline_memory.h"
#include "spline/spline_test_support.h"
#include "standalone/runtime/host_state.h"

namespace {

using spline_test::MakeBitmap;
using spline_test::OwnedBitmap;
using spline_test::Pixels;
using spline_test::RandomBitmap;

struct Implementation {
  const char* name;
  int (*blend)(Bitmap*, Bitmap*);
};

class Blend : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override { standalone::ResetHostState(); }
  int Run(Bitmap* main, Bitmap* other) { return GetParam().blend(main, other); }
};

void SetAlpha(standalone::MemoryBitmap& b, WORD a) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(b.Width()) * b.Height(); ++i) b.pixels()[i].a = a;
}

TEST_P(Blend, EmptyMaskKeepsMainAndFullMaskTakesOther) {
  for (WORD mask : {WORD{0}, WORD{0xffff}}) {
    auto main = RandomBitmap(128, 96, 11), other = RandomBitmap(128, 96, 12);
    SetAlpha(*other, mask);
    const auto expectedSource = mask == 0 ? Pixels(*main) : Pixels(*other);
    ASSERT_EQ(Run(main.get(), other.get()), 1);
    const auto result = Pixels(*main);
    for (std::size_t i = 0; i < result.size(); ++i) {
      const BMM_Color_64 e = {expectedSource[i].r, expectedSource[i].g, expectedSource[i].b, 0xffff};
      ASSERT_EQ(result[i], e) << "mask " << mask << " pixel " << i;
    }
  }
  EXPECT_TRUE(standalone::Host().messageBoxes.empty());
}

// An odd width: no pyramid, every pixel is the blend of the two with other's own alpha.
TEST_P(Blend, OddSizeBlendsPixelByPixel) {
  auto main = RandomBitmap(641, 480, 21), other = RandomBitmap(641, 480, 22);
  const auto m = Pixels(*main), o = Pixels(*other);
  ASSERT_EQ(Run(main.get(), other.get()), 1);
  const auto result = Pixels(*main);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < result.size(); ++i) {
    const std::int64_t t = o[i].a;
    auto mix = [&](WORD a, WORD b) { return static_cast<WORD>((a * t + b * (0xffff - t)) / 0xffff); };
    const BMM_Color_64 e = {mix(o[i].r, m[i].r), mix(o[i].g, m[i].g), mix(o[i].b, m[i].b), 0xffff};
    wrong += !(result[i] == e);
  }
  EXPECT_EQ(wrong, 0u);
}

// A hard vertical edge between black (main) and white (other, x >= 80) on 160 x 128 (top level
// 5 x 4). Only the top level carries the difference of two constant images, so the result is
// a broad ramp; whatever the collapsed levels add up to, the limiting must keep every value
// inside 0 ... 0xffff (a wrap-around would break the ramp), grey, with alpha 0xffff.
TEST_P(Blend, HardEdgeStaysInRange) {
  constexpr int w = 160, h = 128;
  auto main = MakeBitmap(w, h), other = MakeBitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      other->pixels()[y * w + x] = {0xffff, 0xffff, 0xffff, static_cast<WORD>(x >= 80 ? 0xffff : 0)};
  ASSERT_EQ(Run(main.get(), other.get()), 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const BMM_Color_64 p = main->At(x, y);
      ASSERT_EQ(p.a, 0xffff);
      ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
      if (x > 0) {
        ASSERT_GE(p.r, main->At(x - 1, y).r) << x << "," << y;
      }
    }
    EXPECT_EQ(main->At(0, y).r, 0);
    EXPECT_GT(main->At(w - 1, y).r, 0xf000);
  }
}

// Two tiny pairs worked out independently of this code from the filter, pyramid and blend rules (every level is
// at most 4 x 4, so every filter reads the reflected border and the 2-pixel rule applies at
// each 2 x 2 level). Results are listed row by row as r, g, b; alpha is always 0xffff.
//
//   4 x 4 (levels 4x4, 2x2, 1x1):        2 x 2 (levels 2x2, 1x1):
//     main  r = 0x1000 (x + y)             main  r = 0x3000 x + 0x1000 y
//           g = 0x8000                           g = 0x2000
//           b = 0xffff on the diagonal           b = 0xffff (1 - x)
//           a = 0x1234 (ignored)
//     other r = 0xffff, g = 0, b = 0x4000  other r = 0xffff, g = 0x4000 (1 + x + y), b = 0x100
//           a = 0xffff for x < 2, else 0         a = 0xffff at (0, 0) only
TEST_P(Blend, HandComputedTinyPairs) {
  struct Case {
    int w, h;
    BMM_Color_64 (*main)(int x, int y);
    BMM_Color_64 (*other)(int x, int y);
    std::vector<BMM_Color_64> expected;
  };
  const Case cases[] = {
      {4, 4,
       [](int x, int y) {
         return BMM_Color_64{static_cast<WORD>(0x1000 * (x + y)), 0x8000, static_cast<WORD>(x == y ? 0xffff : 0), 0x1234};
       },
       [](int x, int) { return BMM_Color_64{0xffff, 0, 0x4000, static_cast<WORD>(x < 2 ? 0xffff : 0)}; },
       {{60030, 2840, 19415, 0xffff}, {61331, 2840, 9412, 0xffff}, {65500, 2840, 0, 0xffff}, {65535, 2840, 0, 0xffff},
        {60030, 2840, 19415, 0xffff}, {61853, 2840, 10391, 0xffff}, {65535, 2840, 0, 0xffff}, {65535, 2840, 0, 0xffff},
        {60030, 2840, 19415, 0xffff}, {62542, 2840, 11683, 0xffff}, {65535, 2840, 50086, 0xffff}, {65535, 2840, 0, 0xffff},
        {60030, 2840, 19415, 0xffff}, {63065, 2840, 12663, 0xffff}, {65535, 2840, 0, 0xffff}, {65535, 2840, 46091, 0xffff}}},
      {2, 2,
       [](int x, int y) {
         return BMM_Color_64{static_cast<WORD>(0x3000 * x + 0x1000 * y), 0x2000, static_cast<WORD>(0xffff * (1 - x)), 0};
       },
       [](int x, int y) {
         return BMM_Color_64{0xffff, static_cast<WORD>(0x4000 * (1 + x + y)), 0x100,
                             static_cast<WORD>(x == 0 && y == 0 ? 0xffff : 0)};
       },
       {{50649, 13506, 13646, 0xffff}, {60897, 17586, 0, 0xffff}, {52705, 17586, 21808, 0xffff}, {64993, 17586, 0, 0xffff}}},
  };
  for (const auto& c : cases) {
    auto main = MakeBitmap(c.w, c.h), other = MakeBitmap(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        main->pixels()[y * c.w + x] = c.main(x, y);
        other->pixels()[y * c.w + x] = c.other(x, y);
      }
    ASSERT_EQ(Run(main.get(), other.get()), 1);
    EXPECT_EQ(Pixels(*main), c.expected) << c.w << "x" << c.h;
  }
}

TEST_P(Blend, BitmapWithoutPixelsIsADimensionError) {
  auto empty = MakeBitmap(0, 0), other = RandomBitmap(4, 4, 1);
  EXPECT_EQ(Run(empty.get(), other.get()), 0);
  ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u);
  EXPECT_EQ(standalone::Host().messageBoxes[0].text, "Invalid size specified for bitmap.\n");
  EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Dimension Error!");
  EXPECT_EQ(standalone::Host().messageBoxes[0].type, MB_OK);
}

// Every working allocation of one blend fails in turn: 0, one "Memory Error!" box with a text
// of the table, main untouched, and (under the leak sanitizer) nothing left allocated.
TEST_P(Blend, EveryOutOfMemoryLeavesMainUnchanged) {
  const std::set<std::string> texts = {
      "Unable to create temporary bitmap line for Gaussian filter.\n",
      "Unable to create temporary bitmap for Gaussian filter.\n",
      "Unable to create temporary bitmap for temporary buffer.\n",
      "Unable to create temporary bitmap for filtering.\n",
      "Unable to create temporary bitmap for reduction.\n",
      "Unable to create temporary bitmap for expansion.\n",
      "Unable to create temporary bitmap for subtraction.\n",
      "Unable to create temporary bitmap for addition.\n",
  };
  for (const char* threads : {"1", "4"}) {  // the fast blend keeps other buffers on one thread
    spline_test::ThreadCountSetting setting(threads);
    auto other = RandomBitmap(16, 8, 2);
    auto probe = RandomBitmap(16, 8, 1);
    const long before = SplineAllocationCount();
    ASSERT_EQ(Run(probe.get(), other.get()), 1);
    const long allocations = SplineAllocationCount() - before;
    ASSERT_GE(allocations, 3);
    for (int failing = 1; failing <= allocations; ++failing) {
      standalone::ResetHostState();
      auto main = RandomBitmap(16, 8, 1);
      const auto original = Pixels(*main);
      FailSplineAllocation(failing);
      EXPECT_EQ(Run(main.get(), other.get()), 0) << "allocation " << failing << " threads " << threads;
      FailSplineAllocation(0);
      EXPECT_EQ(Pixels(*main), original) << "allocation " << failing;
      ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u) << "allocation " << failing;
      EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Memory Error!");
      EXPECT_EQ(texts.count(standalone::Host().messageBoxes[0].text), 1u) << standalone::Host().messageBoxes[0].text;
    }
  }
}

// The first three allocations are the row buffer and the two working images, in this order.
TEST_P(Blend, FirstAllocationsNameTheirBuffers) {
  const char* expected[3] = {"Unable to create temporary bitmap line for Gaussian filter.\n",
                             "Unable to create temporary bitmap for Gaussian filter.\n",
                             "Unable to create temporary bitmap for temporary buffer.\n"};
  auto other = RandomBitmap(8, 8, 2);
  for (int failing = 1; failing <= 3; ++failing) {
    standalone::ResetHostState();
    auto main = RandomBitmap(8, 8, 1);
    FailSplineAllocation(failing);
    EXPECT_EQ(Run(main.get(), other.get()), 0);
    FailSplineAllocation(0);
    ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u);
    EXPECT_EQ(standalone::Host().messageBoxes[0].text, expected[failing - 1]);
  }
}

INSTANTIATE_TEST_SUITE_P(BothImplementations, Blend,
                         ::testing::Values(Implementation{"fast", SplineBlend}, Implementation{"plain", PlainSplineBlend}),
                         [](const auto& param) { return std::string(param.param.name); });

// Inside a buffer scope the merges of one bake share their working buffers: the results are
// those of separate blends, whatever the order of sizes (a smaller blend reuses a larger one's
// buffers, a larger one replaces them), and a repeated size allocates nothing more.
TEST(SplineBufferScope, ReusedBuffersGiveTheSameResults) {
  // On one thread (level 0 read twice, rings of collapsed rows) and on several.
  for (const char* threads : {"1", "4"}) {
    spline_test::ThreadCountSetting setting(threads);
    struct Step {
      int w, h;
    };
    const Step steps[] = {{64, 48}, {64, 48}, {32, 16}, {96, 64}, {7, 5}, {96, 64}};
    std::vector<std::vector<BMM_Color_64>> separate;
    for (const Step& s : steps) {
      auto main = RandomBitmap(s.w, s.h, s.w + 1), other = RandomBitmap(s.w, s.h, s.h + 2);
      spline_test::RandomMask(*other, 3);
      ASSERT_EQ(SplineBlend(main.get(), other.get()), 1);
      separate.push_back(Pixels(*main));
    }
    SplineBufferScope scope;
    const std::size_t heldBefore = SplineBytesInUse();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      const Step& s = steps[i];
      auto main = RandomBitmap(s.w, s.h, s.w + 1), other = RandomBitmap(s.w, s.h, s.h + 2);
      spline_test::RandomMask(*other, 3);
      const long before = SplineAllocationCount();
      ASSERT_EQ(SplineBlend(main.get(), other.get()), 1) << "step " << i;
      EXPECT_TRUE(Pixels(*main) == separate[i]) << "step " << i;
      if (i != 0 && i != 3) {
        EXPECT_EQ(SplineAllocationCount(), before) << "step " << i;
      }
    }
    EXPECT_GT(SplineBytesInUse(), heldBefore);  // kept for the next merge
    {
      SplineBufferScope inner;  // nested: the outer scope keeps holding the buffers
    }
    EXPECT_GT(SplineBytesInUse(), heldBefore);
  }
}

TEST(SplineBufferScope, EndingTheScopeReleasesTheBuffers) {
  const std::size_t before = SplineBytesInUse();
  {
    SplineBufferScope scope;
    auto main = RandomBitmap(64, 64, 1), other = RandomBitmap(64, 64, 2);
    ASSERT_EQ(SplineBlend(main.get(), other.get()), 1);
    ASSERT_EQ(SplineBlend(main.get(), other.get()), 1);
  }
  EXPECT_EQ(SplineBytesInUse(), before);
}

// A failure inside a scope, on a fresh or a larger blend, is reported as without one, leaves
// main unchanged and drops the kept buffers; the next blend starts afresh and succeeds.
TEST(SplineBufferScope, FailuresBehaveAsWithoutTheScope) {
  auto other = RandomBitmap(16, 8, 2), bigOther = RandomBitmap(32, 16, 4);
  auto probe = RandomBitmap(16, 8, 1);
  auto expected = RandomBitmap(16, 8, 1);
  ASSERT_EQ(SplineBlend(expected.get(), other.get()), 1);
  const long start = SplineAllocationCount();
  ASSERT_EQ(SplineBlend(probe.get(), other.get()), 1);
  const long allocations = SplineAllocationCount() - start;
  for (bool afterSmaller : {false, true}) {
    for (int failing = 1; failing <= allocations; ++failing) {
      const std::size_t held = SplineBytesInUse();
      SplineBufferScope scope;
      auto small = RandomBitmap(8, 4, 7), smallOther = RandomBitmap(8, 4, 8);
      if (afterSmaller) {
        ASSERT_EQ(SplineBlend(small.get(), smallOther.get()), 1);
      }
      standalone::ResetHostState();
      auto main = RandomBitmap(16, 8, 1);
      const auto original = Pixels(*main);
      FailSplineAllocation(failing);
      const int result = SplineBlend(main.get(), other.get());
      FailSplineAllocation(0);
      if (afterSmaller && result == 1) continue;  // that allocation was a reused buffer's
      EXPECT_EQ(result, 0) << "allocation " << failing;
      EXPECT_EQ(Pixels(*main), original) << "allocation " << failing;
      ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u) << "allocation " << failing;
      EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Memory Error!");
      EXPECT_EQ(SplineBytesInUse(), held) << "allocation " << failing;
      ASSERT_EQ(SplineBlend(main.get(), other.get()), 1);
      EXPECT_EQ(Pixels(*main), Pixels(*expected));
      auto big = RandomBitmap(32, 16, 3);
      ASSERT_EQ(SplineBlend(big.get(), bigOther.get()), 1);
    }
  }
}

// The literal version fails first in the reduction of level 0 (its filter's extended copy).
TEST(PlainSplineBlend, FourthAllocationIsTheFirstFilter) {
  standalone::ResetHostState();
  auto main = RandomBitmap(8, 8, 1), other = RandomBitmap(8, 8, 2);
  FailSplineAllocation(4);
  EXPECT_EQ(PlainSplineBlend(main.get(), other.get()), 0);
  FailSplineAllocation(0);
  ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u);
  EXPECT_EQ(standalone::Host().messageBoxes[0].text, "Unable to create temporary bitmap for filtering.\n");
}

TEST(SplineTopLevel, DepthRule) {
  struct Case {
    int w, h, top;
  };
  const Case cases[] = {
      {640, 480, 5},  {1024, 1024, 7}, {641, 480, 0}, {640, 481, 0},   {1, 1, 0}, {2, 2, 1},
      {4, 2, 1},      {64, 64, 6},     {128, 128, 7}, {4096, 4096, 7}, {6, 4, 1}, {12, 8, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(SplineTopLevel(c.w, c.h), c.top) << c.w << "x" << c.h;
}

}  // namespace
