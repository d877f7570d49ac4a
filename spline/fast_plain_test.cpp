// The fast spline and its fused kernels against the literal reference, bit for bit, on random
// images of awkward sizes (odd, exactly 2 at a level, not a power of two, eight levels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "spline/fused_pyramid.h"
#include "spline/pyramid.h"
#include "spline/reference_spline.h"
#include "spline/spline_blend.h"
#include "spline/spline_memory.h"
#include "spline/spline_test_support.h"
#include "standalone/runtime/host_state.h"

namespace {

using spline_test::MakeBitmap;
using spline_test::Pixels;
using spline_test::RandomBitmap;
using spline_test::RandomMask;

struct Size {
  int w, h;
};

std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.w << "x" << s.h; }

class FastEqualsPlain : public ::testing::TestWithParam<Size> {};

// On one thread the blend reads level 0 from the bitmaps twice and keeps the collapsed levels
// as rings of rows; on several it stores them whole: both against the reference.
TEST_P(FastEqualsPlain, FinalBitmapsAreIdentical) {
  const auto [w, h] = GetParam();
  for (const char* threads : {"1", "4"}) {
    spline_test::ThreadCountSetting setting(threads);
    standalone::ResetHostState();
    auto main = RandomBitmap(w, h, 1u + w * 7u + h);
    auto other = RandomBitmap(w, h, 2u + w * 5u + h);
    RandomMask(*other, 3u + w + h);
    auto mainCopy = MakeBitmap(w, h);
    std::copy_n(main->pixels(), static_cast<std::size_t>(w) * h, mainCopy->pixels());

    ASSERT_EQ(PlainSplineBlend(main.get(), other.get()), 1);
    ASSERT_EQ(SplineBlend(mainCopy.get(), other.get()), 1);
    EXPECT_TRUE(standalone::Host().messageBoxes.empty());
    const auto plain = Pixels(*main), fast = Pixels(*mainCopy);
    std::size_t differing = 0, first = plain.size();
    for (std::size_t i = 0; i < plain.size(); ++i)
      if (!(plain[i] == fast[i])) {
        if (differing++ == 0) first = i;
      }
    EXPECT_EQ(differing, 0u) << "first difference at pixel (" << first % w << ", " << first / w << "), threads "
                             << threads;
  }
}

// 64 x 64 reaches a level of 2 x 2 (then 1 x 1); 640 x 480 stops at an odd side; 1024 x 1024
// stops at the limit of eight levels; 641 x 480 has no pyramid at all.
INSTANTIATE_TEST_SUITE_P(AwkwardSizes, FastEqualsPlain,
                         ::testing::Values(Size{1, 1}, Size{2, 2}, Size{3, 3}, Size{5, 7}, Size{4, 2},
                                           Size{2, 12}, Size{6, 4}, Size{12, 20}, Size{64, 64},
                                           Size{128, 8}, Size{96, 200}, Size{641, 480}, Size{640, 480},
                                           Size{1024, 1024}));

// Extreme shapes: a side of 2 from the start, very wide and very tall levels (one row band, or
// bands a few rows high), and the 16-bit limit of a bitmap's side.
INSTANTIATE_TEST_SUITE_P(ExtremeShapes, FastEqualsPlain,
                         ::testing::Values(Size{2, 64}, Size{64, 2}, Size{8192, 4}, Size{4, 8192},
                                           Size{65534, 4}, Size{4, 65534}, Size{65534, 2}, Size{2, 65534},
                                           Size{65535, 2}, Size{130, 1026}));

// The blend reads only w x h pixels of other; when other is smaller, what its reads leave in
// the row buffer must still match the reference's use of one shared row buffer. A larger other
// is read in part (on one thread twice, as level 0 is not kept).
TEST(FastEqualsPlainSmallerOther, SameResult) {
  for (const Size& o : {Size{16, 8}, Size{10, 16}, Size{0, 0}, Size{16, 16}, Size{20, 24}})
    for (const char* threads : {"1", "4"}) {
      spline_test::ThreadCountSetting setting(threads);
      standalone::ResetHostState();
      auto main = RandomBitmap(16, 16, 5), copy = RandomBitmap(16, 16, 5);
      auto other = o.w == 0 ? MakeBitmap(0, 0) : RandomBitmap(o.w, o.h, 6);
      ASSERT_EQ(PlainSplineBlend(main.get(), other.get()), 1) << o;
      ASSERT_EQ(SplineBlend(copy.get(), other.get()), 1) << o;
      EXPECT_EQ(Pixels(*main), Pixels(*copy)) << o << " threads " << threads;
    }
}

// The number of worker threads changes only how rows are shared out, never a result.
TEST(FastSplineThreads, ResultDoesNotDependOnTheThreadCount) {
  const char* saved = std::getenv("MAPLOOM_THREADS");
  const std::string restore = saved ? saved : "";
  for (const Size& s : {Size{1024, 1024}, Size{4, 8192}, Size{1030, 1000}, Size{256, 2050}}) {
    auto other = RandomBitmap(s.w, s.h, 9);
    RandomMask(*other, 10);
    std::vector<BMM_Color_64> single;
    for (const char* threads : {"1", "2", "3", "7", "64"}) {
      setenv("MAPLOOM_THREADS", threads, 1);
      auto main = RandomBitmap(s.w, s.h, 8);
      ASSERT_EQ(SplineBlend(main.get(), other.get()), 1) << s << " threads " << threads;
      if (single.empty())
        single = Pixels(*main);
      else
        EXPECT_TRUE(Pixels(*main) == single) << s << " threads " << threads;
    }
  }
  if (saved)
    setenv("MAPLOOM_THREADS", restore.c_str(), 1);
  else
    unsetenv("MAPLOOM_THREADS");
}

// The fused reduction against ReduceImage, and one fused collapse step against the plain
// operations, with a collapsed level above that lies outside 0 ... 0xffff.

class FusedKernels : public ::testing::TestWithParam<Size> {};

std::vector<Pixel4> ToPixel4(const std::vector<std::uint16_t>& v) {
  std::vector<Pixel4> out(v.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = {v[4 * i], v[4 * i + 1], v[4 * i + 2], v[4 * i + 3]};
  return out;
}

std::vector<std::uint16_t> RandomWords(std::size_t n, std::mt19937& rng) {
  std::vector<std::uint16_t> v(n);
  for (auto& x : v) x = static_cast<std::uint16_t>(rng() & 0xffff);
  return v;
}

std::vector<unsigned char> ScratchFor(int w) { return std::vector<unsigned char>(FusedScratch::Bytes(w)); }

TEST_P(FusedKernels, ReduceRowsEqualsReduceImage) {
  const auto [w, h] = GetParam();
  std::mt19937 rng(w * 31 + h);
  const auto src = RandomWords(4 * static_cast<std::size_t>(w) * h, rng);
  auto storage = ScratchFor(w);
  FusedScratch scratch(storage.data(), w);
  std::vector<std::uint16_t> fast(static_cast<std::size_t>(w / 2) * (h / 2) * 4);
  ReduceRows(src.data(), w, h, fast.data(), 0, h / 2, scratch);

  const auto in = ToPixel4(src);
  Pixel4* plain = ReduceImage(in.data(), w, h);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(ToPixel4(fast), std::vector<Pixel4>(plain, plain + fast.size() / 4));
  ReleaseImage(plain);
}

// The small image is the size given (ExpandImage takes the small size); 16-bit and 32-bit
// sources, the latter with values outside 0 ... 0xffff.
TEST(FusedExpand, ExpandImageRowEqualsExpandImage) {
  for (const auto& [w, h] :
       {Size{1, 1}, Size{1, 3}, Size{2, 2}, Size{3, 5}, Size{17, 1}, Size{5, 2}, Size{32, 9}, Size{33, 34}}) {
    std::mt19937 rng(w * 13 + h);
    const std::size_t n = static_cast<std::size_t>(w) * h;
    const auto words = RandomWords(4 * n, rng);
    std::vector<std::int32_t> wide(4 * n);
    for (auto& v : wide) v = static_cast<std::int32_t>(rng() % (3 * 0xffff + 1)) - 0xffff;
    auto storage = ScratchFor(2 * w);
    FusedScratch scratch(storage.data(), 2 * w);
    for (int source = 0; source < 2; ++source) {
      std::vector<Pixel4> in(n);
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
          (&in[i].r)[c] = source == 0 ? static_cast<std::int32_t>(words[4 * i + c]) : wide[4 * i + c];
      std::vector<std::int32_t> fast(16 * n);
      for (int y = 0; y < 2 * h; ++y) {
        std::int32_t* row = fast.data() + 8 * static_cast<std::size_t>(w) * y;
        if (source == 0)
          ExpandImageRow(words.data(), w, h, y, row, scratch);
        else
          ExpandImageRow(wide.data(), w, h, y, row, scratch);
      }
      Pixel4* plain = ExpandImage(in.data(), w, h);
      ASSERT_NE(plain, nullptr);
      std::vector<Pixel4> got(4 * n);
      for (std::size_t i = 0; i < got.size(); ++i)
        got[i] = {fast[4 * i], fast[4 * i + 1], fast[4 * i + 2], fast[4 * i + 3]};
      EXPECT_EQ(got, std::vector<Pixel4>(plain, plain + 4 * n)) << Size{w, h} << " source " << source;
      ReleaseImage(plain);
    }
  }
}

TEST_P(FusedKernels, CollapseRowsEqualsPlainOperations) {
  const auto [w, h] = GetParam();
  const int w1 = w / 2, h1 = h / 2;
  const std::size_t n = static_cast<std::size_t>(w) * h, n1 = static_cast<std::size_t>(w1) * h1;
  std::mt19937 rng(w * 17 + h);
  auto gm = RandomWords(4 * n, rng);
  const auto go = RandomWords(4 * n, rng), gmAbove = RandomWords(4 * n1, rng), goAbove = RandomWords(4 * n1, rng);
  std::vector<std::int32_t> above(4 * n1);
  for (auto& v : above) v = static_cast<std::int32_t>(rng() % (3 * 0xffff + 1)) - 0xffff;  // -0xffff ... 0x1fffe

  // Plain: L = G - Expand(G above) for both, blend, C = B + Expand(C above).
  const auto pm = ToPixel4(gm), po = ToPixel4(go), pma = ToPixel4(gmAbove), poa = ToPixel4(goAbove);
  std::vector<Pixel4> pc(n1);
  for (std::size_t i = 0; i < n1; ++i) pc[i] = {above[4 * i], above[4 * i + 1], above[4 * i + 2], above[4 * i + 3]};
  Pixel4* xm = ExpandImage(pma.data(), w1, h1);
  Pixel4* xo = ExpandImage(poa.data(), w1, h1);
  Pixel4* xc = ExpandImage(pc.data(), w1, h1);
  ASSERT_TRUE(xm && xo && xc);
  std::vector<std::int32_t> expected(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t t = po[i].a;
    const std::int32_t lm[3] = {pm[i].r - xm[i].r, pm[i].g - xm[i].g, pm[i].b - xm[i].b};
    const std::int32_t lo[3] = {po[i].r - xo[i].r, po[i].g - xo[i].g, po[i].b - xo[i].b};
    const std::int32_t xcs[3] = {xc[i].r, xc[i].g, xc[i].b};
    for (int c = 0; c < 3; ++c)
      expected[4 * i + c] = static_cast<std::int32_t>((lo[c] * t + lm[c] * (0xffff - t)) / 0xffff) + xcs[c];
  }
  ReleaseImage(xm);
  ReleaseImage(xo);
  ReleaseImage(xc);

  auto storage = ScratchFor(w);
  FusedScratch scratch(storage.data(), w);
  std::vector<std::int32_t> fast(4 * n);
  CollapseRows(gm.data(), go.data(), gmAbove.data(), goAbove.data(), above.data(), w, h, fast.data(), 0, h, scratch);
  EXPECT_EQ(fast, expected);

  // Level 0: the same, limited, alpha 0xffff, over main's level.
  CollapseRows(gm.data(), go.data(), gmAbove.data(), goAbove.data(), above.data(), w, h, nullptr, 0, h, scratch);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c) {
      const std::int32_t e = c == 3 ? 0xffff : std::clamp(expected[4 * i + c], 0, 0xffff);
      wrong += gm[4 * i + c] != e;
    }
  EXPECT_EQ(wrong, 0u);
}

// The blend's truncated quotient where it is easiest to get wrong: every alpha, differences at
// both ends of their range, products d t that are multiples of 0xffff, quotients just above and
// below zero. Constant levels above expand to themselves, so each case sets main's and other's
// expanded values (em, eo) and each pixel its own m, o and t:
//   B = ((o - eo) t + (m - em) (0xffff - t)) / 0xffff, truncated toward zero.
TEST(FusedCollapse, BlendQuotientIsExactOverEveryAlpha) {
  constexpr int w = 1024, h = 1024;  // every alpha 16 times, one (m, o) pair per sweep
  const int pairs[16][2] = {{0, 0},         {0, 65535},     {65535, 0},     {65535, 65535}, {1, 0},
                            {0, 1},         {32768, 32767}, {32767, 32768}, {1, 65534},     {65534, 1},
                            {12345, 54321}, {54321, 12345}, {2, 65533},     {65533, 2},     {257, 65278},
                            {40000, 39999}};
  struct Expanded {
    int em, eo;
  };
  for (const Expanded& e : {Expanded{0, 0}, Expanded{65535, 0}, Expanded{0, 65535}, Expanded{65535, 65535},
                            Expanded{32768, 1}, Expanded{1, 32768}}) {
    const std::size_t n = static_cast<std::size_t>(w) * h, n1 = n / 4;
    std::vector<std::uint16_t> gm(4 * n), go(4 * n), gmAbove(4 * n1), goAbove(4 * n1);
    for (std::size_t i = 0; i < n1; ++i)
      for (int c = 0; c < 4; ++c) {
        gmAbove[4 * i + c] = static_cast<std::uint16_t>(e.em);
        goAbove[4 * i + c] = static_cast<std::uint16_t>(e.eo);
      }
    const std::vector<std::int32_t> above(4 * n1, 0);
    std::vector<std::int32_t> expected(4 * n);
    for (std::size_t p = 0; p < n; ++p) {
      const std::int64_t t = p & 0xffff;
      const int* mo = pairs[p >> 16];
      for (int c = 0; c < 3; ++c) {
        // the channels shift the pair a little, so that each sweep tries three neighbours
        const std::int64_t m = std::clamp(mo[0] + (c == 1 ? 1 : 0) - (c == 2 ? 1 : 0), 0, 65535);
        const std::int64_t o = std::clamp(mo[1] - (c == 1 ? 1 : 0) + (c == 2 ? 1 : 0), 0, 65535);
        gm[4 * p + c] = static_cast<std::uint16_t>(m);
        go[4 * p + c] = static_cast<std::uint16_t>(o);
        expected[4 * p + c] = static_cast<std::int32_t>(((o - e.eo) * t + (m - e.em) * (0xffff - t)) / 0xffff);
      }
      go[4 * p + 3] = static_cast<std::uint16_t>(t);
    }
    auto storage = ScratchFor(w);
    FusedScratch scratch(storage.data(), w);
    std::vector<std::int32_t> fast(4 * n);
    CollapseRows(gm.data(), go.data(), gmAbove.data(), goAbove.data(), above.data(), w, h, fast.data(), 0, h,
                 scratch);
    std::size_t wrong = 0, first = n;
    for (std::size_t p = 0; p < n; ++p)
      for (int c = 0; c < 3; ++c)
        if (fast[4 * p + c] != expected[4 * p + c] && wrong++ == 0) first = p;
    EXPECT_EQ(wrong, 0u) << "expanded " << e.em << ", " << e.eo << "; first at alpha " << (first & 0xffff)
                         << ", pair " << (first >> 16);
  }
}

// The collapse works in spans of 128 pixels of the level above: 256 + 2 ends a span exactly
// one column before that level's last, 600 leaves a short last span, 1024 has four full ones.
INSTANTIATE_TEST_SUITE_P(LevelSizes, FusedKernels,
                         ::testing::Values(Size{2, 2}, Size{2, 4}, Size{4, 2}, Size{4, 4}, Size{6, 6},
                                           Size{8, 2}, Size{10, 14}, Size{34, 18}, Size{64, 6}, Size{258, 6},
                                           Size{600, 8}, Size{1024, 10}));

}  // namespace
