// The line walk: exact pixel sequences of both walks in both modes, wrap from outside the
// image, the diagonal and zero-length offsets, and that no write ever leaves the image.
#include "raster/line.h"
#include "raster/recording_bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "standalone/runtime/memory_bitmap.h"

namespace {

struct LineCase {
  const char* name;
  int w, h;
  Pt from, to;
  int wrap;
  std::vector<Pt> expected;
};

TEST(DrawLine, PixelSequences) {
  const std::vector<LineCase> cases = {
      {"shallow", 10, 10, {0, 0}, {4, 1}, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {"shallow backwards", 10, 10, {4, 1}, {0, 0}, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {"steep", 10, 10, {0, 0}, {1, 4}, 0, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
      {"steep upwards", 10, 10, {1, 4}, {0, 0}, 0, {{1, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}}},
      // An exact diagonal steps y before its first pixel: the whole line sits one row along.
      {"diagonal down", 10, 10, {0, 0}, {3, 3}, 0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {"diagonal up, last pixel clipped", 10, 10, {3, 3}, {0, 0}, 0, {{3, 2}, {2, 1}, {1, 0}}},
      {"diagonal up, last pixel wrapped", 10, 10, {3, 3}, {0, 0}, 1, {{3, 2}, {2, 1}, {1, 0}, {0, 9}}},
      {"anti-diagonal", 10, 10, {0, 3}, {3, 0}, 0, {{0, 2}, {1, 1}, {2, 0}}},
      {"zero length", 10, 10, {5, 5}, {5, 5}, 0, {{5, 4}}},
      {"zero length on row 0, clipped", 10, 10, {5, 0}, {5, 0}, 0, {}},
      {"zero length on row 0, wrapped", 10, 10, {5, 0}, {5, 0}, 1, {{5, 9}}},
      {"horizontal leaving left, clipped", 10, 10, {2, 7}, {-1, 7}, 0, {{2, 7}, {1, 7}, {0, 7}}},
      {"vertical", 10, 10, {4, 0}, {4, 3}, 0, {{4, 0}, {4, 1}, {4, 2}, {4, 3}}},
      {"leaving right, wrapped", 10, 10, {8, 5}, {11, 5}, 1, {{8, 5}, {9, 5}, {0, 5}, {1, 5}}},
      {"leaving right, clipped", 10, 10, {8, 5}, {11, 5}, 0, {{8, 5}, {9, 5}}},
      {"entering from above, wrapped", 10, 10, {3, -1}, {3, 2}, 1, {{3, 9}, {3, 0}, {3, 1}, {3, 2}}},
      // The wrap moves the walk: x = -2 becomes 9, the next step goes to 10, which becomes
      // 0, so the line ends one column past where it was aimed.
      {"entering from the left, wrapped", 10, 10, {-2, 0}, {1, 0}, 1, {{9, 0}, {0, 0}, {1, 0}, {2, 0}}},
      {"entering from the left, clipped", 10, 10, {-2, 0}, {1, 0}, 0, {{0, 0}, {1, 0}}},
      {"wholly outside, clipped", 10, 10, {20, 20}, {30, 25}, 0, {}},
      // Steep walk wrapping below the bottom: the walk restarts at row 0 and stays there.
      {"steep leaving the bottom, wrapped", 4, 4, {1, 2}, {1, 5}, 1, {{1, 2}, {1, 3}, {1, 0}, {1, 1}}},
      // A 1 x 1 image: every wrapped position is the one pixel.
      {"one pixel image, wrapped", 1, 1, {-1, 0}, {2, 0}, 1, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBitmap bitmap(c.w, c.h);
    DrawLine(c.from.x, c.from.y, c.to.x, c.to.y, 1, 2, 3, &bitmap, c.wrap);
    EXPECT_EQ(bitmap.writes, c.expected);
    for (int count : bitmap.counts) EXPECT_EQ(count, 1);
  }
}

TEST(DrawLine, ColourTakesLow16BitsAndAlphaIsOpaque) {
  RecordingBitmap bitmap(4, 4);
  DrawLine(0, 0, 1, 1, 0x1FE00, 0x10000, -1, &bitmap, 0);
  ASSERT_FALSE(bitmap.colours.empty());
  for (const BMM_Color_64& c : bitmap.colours) {
    EXPECT_EQ(c.r, 0xFE00);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0xFFFF);
    EXPECT_EQ(c.a, 0xFFFF);
  }
}

// The closed forms of the walk without wrapping, over every direction and length in a small
// window: shallow pixel i at (x0 + i sx, y0 + floor((i + 1) ay / ax) sy), steep pixel j at
// (x0 + floor((j + 1) ax / ay) sx, y0 + j sy).
TEST(DrawLine, MatchesClosedFormOfTheWalk) {
  for (int dx = -7; dx <= 7; ++dx) {
    for (int dy = -7; dy <= 7; ++dy) {
      RecordingBitmap bitmap(64, 64);
      const int x0 = 30, y0 = 30;
      DrawLine(x0, y0, x0 + dx, y0 + dy, 0, 0, 0, &bitmap, 0);
      const int ax = std::abs(dx), ay = std::abs(dy);
      const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
      std::vector<Pt> expected;
      if (ax >= ay) {
        for (int i = 0; i <= ax; ++i)
          expected.push_back({x0 + i * sx, y0 + (ax ? (i + 1) * ay / ax : 1) * sy});
      } else {
        for (int j = 0; j <= ay; ++j) expected.push_back({x0 + (j + 1) * ax / ay * sx, y0 + j * sy});
      }
      EXPECT_EQ(bitmap.writes, expected) << "dx " << dx << " dy " << dy;
    }
  }
}

// Over random lines far outside the image: one write per step in wrap mode, never more in
// clip mode, and never a write outside the image in either.
TEST(DrawLine, NeverWritesOutsideTheImage) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coord(-40, 40);
  for (int trial = 0; trial < 500; ++trial) {
    const int w = 1 + trial % 9, h = 1 + trial % 5;
    const int x0 = coord(random), y0 = coord(random), x1 = coord(random), y1 = coord(random);
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
    for (int wrap = 0; wrap <= 1; ++wrap) {
      RecordingBitmap bitmap(w, h);
      DrawLine(x0, y0, x1, y1, 0, 0, 0, &bitmap, wrap);
      if (wrap) EXPECT_EQ(static_cast<int>(bitmap.writes.size()), steps);
      else EXPECT_LE(static_cast<int>(bitmap.writes.size()), steps);
      for (const Pt& p : bitmap.writes) {
        EXPECT_TRUE(p.x >= 0 && p.x < w && p.y >= 0 && p.y < h)
            << p << " in " << w << " x " << h << " from (" << x0 << ", " << y0 << ") to (" << x1
            << ", " << y1 << ") wrap " << wrap;
      }
    }
  }
}

// Lines that end at the extremes of int: the step past the last pixel, and the diagonal's
// row offset, go beyond the int range without overflowing the walk.
TEST(DrawLine, ExtremeCoordinatesAreSafe) {
  const int big = 2147483647;
  RecordingBitmap right(4, 4);
  DrawLine(big - 2, 0, big, 0, 0, 0, 0, &right, 0);
  EXPECT_TRUE(right.writes.empty());
  RecordingBitmap down(4, 4);
  DrawLine(0, big - 2, 2, big, 0, 0, 0, &down, 0);
  EXPECT_TRUE(down.writes.empty());
  RecordingBitmap wrapped(4, 4);
  DrawLine(big, 2, big - 3, 2, 0, 0, 0, &wrapped, 1);
  EXPECT_EQ(wrapped.writes, (std::vector<Pt>{{0, 2}, {3, 2}, {2, 2}, {1, 2}}));
}

// Against the standalone host's bitmap: the pixels land where the walk says, and a bitmap
// without storage takes nothing.
TEST(DrawLine, DrawsIntoHostBitmap) {
  standalone::MemoryBitmap* bitmap = standalone::MemoryBitmap::Create(5, 3);
  ASSERT_NE(bitmap, nullptr);
  DrawLine(0, 0, 4, 1, 0x100, 0x200, 0x300, bitmap, 0);
  const BMM_Color_64 line{0x100, 0x200, 0x300, 0xFFFF};
  const BMM_Color_64 none{};
  const std::vector<std::string> expected = {"111..", "...11", "....."};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(bitmap->At(x, y), expected[y][x] == '1' ? line : none) << x << ", " << y;
  bitmap->DeleteThis();

  standalone::MemoryBitmap* empty = standalone::MemoryBitmap::Create(0, 0);
  ASSERT_NE(empty, nullptr);
  DrawLine(-3, -3, 3, 3, 1, 1, 1, empty, 1);
  DrawLine(-3, -3, 3, 3, 1, 1, 1, empty, 0);
  empty->DeleteThis();
}

// Where the host offers its storage the line is written in place; through PutPixels
// otherwise. Both must make the same image in every mode: lines inside the image (the
// direct walk), lines touching or leaving each side, starting outside, wrapping or repeating
// more than once, exact diagonals and zero-length lines by the borders; each line its own
// colour, so the order of overlapping writes shows. Images down to 1 x 1 and 0 x 0.
TEST(DrawLine, StorageAndPixelCallsDrawTheSame) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{23, 17}, {5, 3}, {1, 1}, {1, 6}, {0, 0}};
  std::mt19937 random(5);
  for (const Size size : sizes) {
    std::vector<Pt> ends = {{0, 0}, {size.w - 1, size.h - 1}, {0, size.h - 1}, {size.w - 1, 0},
                            {0, 1},  {size.w - 1, 1},         {1, size.h},    {-1, -1}};
    std::uniform_int_distribution<int> x(-size.w - 3, 2 * size.w + 3), y(-size.h - 3, 2 * size.h + 3);
    for (int i = 0; i < 300; ++i) ends.push_back({x(random), y(random)});
    for (int wrap : {0, 1, kLineRepeat}) {
      SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h << ", mode " << wrap);
      standalone::MemoryBitmap* inPlace = standalone::MemoryBitmap::Create(size.w, size.h);
      standalone::MemoryBitmap* inner = standalone::MemoryBitmap::Create(size.w, size.h);
      ASSERT_TRUE(inPlace && inner);  // small images: never refused
      CallsOnlyBitmap throughCalls(inner);
      int colour = 1;
      for (const Pt& from : ends)
        for (const Pt& to : {ends[static_cast<std::size_t>(colour) % ends.size()], Pt{from.x + 1, from.y + 1}, from}) {
          DrawLine(from.x, from.y, to.x, to.y, colour, 3 * colour, 7, inPlace, wrap);
          DrawLine(from.x, from.y, to.x, to.y, colour, 3 * colour, 7, &throughCalls, wrap);
          ++colour;
        }
      if (size.w > 0) {
        EXPECT_NE(inPlace->GetStorage(), nullptr);
      }
      const std::size_t count = static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h);
      if (count > 0) {
        EXPECT_EQ(std::vector<BMM_Color_64>(inPlace->pixels(), inPlace->pixels() + count),
                  std::vector<BMM_Color_64>(inner->pixels(), inner->pixels() + count));
      }
      inPlace->DeleteThis();
      inner->DeleteThis();
    }
  }
}


}  // namespace
