// Padding: a drawn island with its distances, colours, alpha and ties; the image border;
// radius 0 and 64; and random masks against a search over every baked pixel, for several
// thread counts. Clearing the uncovered pixels.
#include "extras/passes/padding.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "extras/passes/test_images.h"

namespace {

using extras_test::Image;
using extras_test::MakeImage;
using extras_test::MemoryBitmap;

constexpr BMM_Color_64 kBackground{0x0101, 0x0202, 0x0303, 0};

// Baked pixel of letter L ('A'..'Z'): a colour that names it, and a partial alpha, which the
// padding must not copy.
BMM_Color_64 Baked(char letter) {
  return {static_cast<WORD>(0x1000 * (letter - 'A' + 1)), 0x0100, 0x0200, 0x1234};
}

// A picture: upper-case letters are baked pixels, everything else background.
struct Fixture {
  Image image;
  CoverageMask mask;
  explicit Fixture(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    image = MakeImage(w, h, kBackground);
    EXPECT_TRUE(mask.Allocate(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        if (c < 'A' || c > 'Z') continue;
        image->pixels()[y * w + x] = Baked(c);
        mask.covered[static_cast<std::size_t>(y * w + x)] = 1;
      }
  }
  // Baked pixels as their letter, padded ones as its lower case, the rest '.'; '?' for
  // anything else (a padded pixel without alpha 0xFFFF, a changed baked pixel).
  std::vector<std::string> Picture() const {
    return extras_test::Picture(image->Width(), image->Height(), [&](int x, int y) {
      const BMM_Color_64 p = image->At(x, y);
      if (p == kBackground) return '.';
      const char letter = static_cast<char>('A' - 1 + p.r / 0x1000);
      if (mask.At(x, y)) return p == Baked(letter) ? letter : '?';
      BMM_Color_64 padded = Baked(letter);
      padded.a = 0xFFFF;
      return p == padded ? static_cast<char>(letter - 'A' + 'a') : '?';
    });
  }
};

TEST(PadBakedPixels, DrawnIslands) {
  struct Case {
    const char* name;
    int radius;
    std::vector<std::string> baked, padded;
  };
  const std::vector<Case> cases = {
      // Distance 2 reaches (x +- 1, y +- 1) and (x, y +- 2) but not (x +- 1, y +- 2) (5 > 4).
      // The pixel between A and B is 2 from each: the left one wins.
      {"two pixels, radius 2, tie to the left",
       2,
       {".......", ".......", ".A...B.", ".......", "......."},
       {".a...b.", "aaa.bbb", "aAaabBb", "aaa.bbb", ".a...b."}},
      // Above and below at the same distance: the top one wins.
      {"tie to the top", 2, {"...", ".A.", "...", ".B.", "..."}, {"aaa", "aAa", "aaa", "bBb", "bbb"}},
      // (1, 1) is sqrt 2 from all four: the left column wins, and of A and C in it the top
      // row. (2, 1) is 1 from D and from B: the top one; (1, 2) 1 from C and B: the left one.
      {"four-way tie", 2, {"A.D", "...", "C.B"}, {"AaD", "aad", "CcB"}},
      {"radius 1 is the four neighbours",
       1,
       {".....", ".....", "..A..", ".....", "....."},
       {".....", "..a..", ".aAa.", "..a..", "....."}},
      // The border ends the search: nothing wraps round to the far side.
      {"corner island at the border",
       2,
       {"A.....", "......", "......", "......"},
       {"Aaa...", "aa....", "a.....", "......"}},
      {"radius 0 pads nothing", 0, {"....", ".A..", "...."}, {"....", ".A..", "...."}},
      {"an island fills its hole and its bay", 1, {"AAAAA", "A...A", "AAAAA"}, {"AAAAA", "AaaaA", "AAAAA"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.baked);
    ASSERT_TRUE(PadBakedPixels(f.image.get(), f.mask, c.radius, 1));
    EXPECT_EQ(f.Picture(), c.padded);
  }
}

// The definition itself: for every unbaked pixel, the baked pixel of least squared distance,
// ties to the leftmost column and then the top row, taken when within the radius.
void PadBySearch(MemoryBitmap* image, const CoverageMask& baked, int radius) {
  const int w = image->Width(), h = image->Height();
  std::vector<BMM_Color_64> before(image->pixels(), image->pixels() + w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (baked.At(x, y)) continue;
      long best = LONG_MAX;
      int bx = 0, by = 0;
      for (int sx = 0; sx < w; ++sx)
        for (int sy = 0; sy < h; ++sy) {
          if (!baked.At(sx, sy)) continue;
          const long d = long{sx - x} * (sx - x) + long{sy - y} * (sy - y);
          if (d < best) best = d, bx = sx, by = sy;
        }
      if (best > long{radius} * radius) continue;
      BMM_Color_64 c = before[static_cast<std::size_t>(by * w + bx)];
      c.a = 0xFFFF;
      image->pixels()[y * w + x] = c;
    }
}

TEST(PadBakedPixels, RandomMasksMatchTheSearchForEveryThreadCount) {
  std::mt19937 random(11);
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{1, 1}, Size{1, 9}, Size{9, 1}, Size{37, 23}, Size{80, 70}}) {
    for (const double density : {0.002, 0.03, 0.3}) {
      std::bernoulli_distribution bakedHere(density);
      Image image = MakeImage(size.w, size.h, kBackground);
      CoverageMask mask;
      ASSERT_TRUE(mask.Allocate(size.w, size.h));
      for (int i = 0; i < size.w * size.h; ++i) {
        if (!bakedHere(random)) continue;
        mask.covered[static_cast<std::size_t>(i)] = 1;
        image->pixels()[i] = {static_cast<WORD>(random()), static_cast<WORD>(random()),
                              static_cast<WORD>(random()), static_cast<WORD>(random())};
      }
      for (const int radius : {1, 2, 5, 16, 64}) {
        Image expected = MakeImage(size.w, size.h);
        std::copy_n(image->pixels(), size.w * size.h, expected->pixels());
        PadBySearch(expected.get(), mask, radius);
        for (const int threads : {1, 2, 3, 7, 64}) {
          SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << ", density " << density
                                          << ", radius " << radius << ", " << threads << " threads");
          Image padded = MakeImage(size.w, size.h);
          std::copy_n(image->pixels(), size.w * size.h, padded->pixels());
          ASSERT_TRUE(PadBakedPixels(padded.get(), mask, radius, threads));
          ASSERT_TRUE(std::equal(padded->pixels(), padded->pixels() + size.w * size.h, expected->pixels()));
        }
      }
    }
  }
}

TEST(PadBakedPixels, RadiusIsClampedAndOtherMaskSizesPadNothing) {
  // A single baked pixel in a 140-wide row: radius 1000 pads as far as 64.
  Image image = MakeImage(140, 1, kBackground);
  CoverageMask mask;
  ASSERT_TRUE(mask.Allocate(140, 1));
  mask.covered[0] = 1;
  image->pixels()[0] = Baked('A');
  ASSERT_TRUE(PadBakedPixels(image.get(), mask, 1000, 1));
  EXPECT_EQ(image->At(64, 0).a, 0xFFFF);
  EXPECT_EQ(image->At(65, 0), kBackground);

  Image other = MakeImage(5, 5, kBackground);
  CoverageMask small;
  ASSERT_TRUE(small.Allocate(4, 5));
  small.covered[0] = 1;
  EXPECT_TRUE(PadBakedPixels(other.get(), small, 3, 1));
  for (int i = 0; i < 25; ++i) EXPECT_EQ(other->pixels()[i], kBackground);
}

TEST(CoverageMask, AllocationFailureIsAnAnswer) {
  CoverageMask mask;
  EXPECT_FALSE(mask.Allocate(70000, 70000));  // past a host bitmap's sides
  EXPECT_EQ(mask.width, 0);
  EXPECT_EQ(mask.height, 0);
}

TEST(ClearUncoveredPixels, BackgroundColourAndAlphaZeroOutsideTheCover) {
  const BMM_Color_64 drawn{0x1111, 0x2222, 0x3333, 0xFFFF};
  Image image = MakeImage(4, 3, drawn);
  CoverageMask mask;
  ASSERT_TRUE(mask.Allocate(4, 3));
  for (const int i : {1, 2, 5, 11}) mask.covered[static_cast<std::size_t>(i)] = 1;
  ClearUncoveredPixels(image.get(), mask, 0x1FE00, 0x8000, 0x0100);  // only the low 16 bits
  const BMM_Color_64 cleared{0xFE00, 0x8000, 0x0100, 0};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(image->pixels()[i], mask.covered[static_cast<std::size_t>(i)] ? drawn : cleared) << i;
}

}  // namespace
