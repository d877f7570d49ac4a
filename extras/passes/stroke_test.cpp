// Strokes: width 1 is the Bresenham walk in both modes; wide strokes cover the capsule's
// pixels; anti-aliased coverage and its "over" on a straight-alpha background; wrap and clip
// of a wide stroke at the image edge.
#include "extras/passes/stroke.h"

#include <gtest/gtest.h>

#include <cmath>

#include "extras/passes/straight_alpha_over.h"
#include "extras/passes/test_images.h"
#include "raster/line.h"

namespace {

using extras_test::Image;
using extras_test::MakeImage;

constexpr BMM_Color_64 kBackground{0x0100, 0x0200, 0x0300, 0x0004};

std::vector<std::string> Picture(const Image& image) {
  return extras_test::Picture(image->Width(), image->Height(), [&](int x, int y) {
    const BMM_Color_64 p = image->At(x, y);
    return p == kBackground ? '.' : p.a == 0xFFFF ? '#' : '+';
  });
}

TEST(DrawStroke, WidthOneIsTheLineWalkInBothModes) {
  struct Line {
    int x0, y0, x1, y1;
  };
  const std::vector<Line> lines = {{0, 0, 4, 1},  {3, 3, 0, 0},  {5, 5, 5, 5},  {-2, 0, 1, 0},
                                   {8, 5, 11, 5}, {3, -1, 3, 2}, {1, 9, 7, -4}, {-30, 40, 35, -20},
                                   {0, 0, 9, 9},  {9, 0, 0, 9}};
  for (const Line& l : lines)
    for (const bool wrap : {true, false}) {
      SCOPED_TRACE(testing::Message() << "(" << l.x0 << ", " << l.y0 << ") to (" << l.x1 << ", " << l.y1
                                      << ")" << (wrap ? " wrapped" : " clipped"));
      Image expected = MakeImage(10, 10, kBackground), stroked = MakeImage(10, 10, kBackground);
      DrawLine(l.x0, l.y0, l.x1, l.y1, 0x1FE00, 0x1234, 0x8000, expected.get(), wrap ? 1 : 0);
      DrawStroke(stroked.get(), l.x0, l.y0, l.x1, l.y1, 0x1FE00, 0x1234, 0x8000, StrokeStyle{1, false, wrap});
      EXPECT_TRUE(std::equal(expected->pixels(), expected->pixels() + 100, stroked->pixels()));
    }
}

TEST(DrawStroke, WideStrokesCoverTheCapsule) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1, width;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // Odd widths lie on pixel centres: rows 3 to 5 around row 4; the round caps (radius 1.5)
      // take the diagonal neighbours too (sqrt 2 away).
      {"width 3, horizontal",
       3,
       4,
       7,
       4,
       3,
       {"..........", "..........", "..........", "..#######.", "..#######.", "..#######.", "..........",
        ".........."}},
      // Even widths lie on the pixel edges below and right of the centres: rows 4 and 5.
      {"width 2, horizontal",
       3,
       4,
       7,
       4,
       2,
       {"..........", "..........", "..........", "..........", "...######.", "...######.", "..........",
        ".........."}},
      {"width 2, vertical",
       2,
       1,
       2,
       4,
       2,
       {"..........", "..##......", "..##......", "..##......", "..##......", "..##......", "..........",
        ".........."}},
      // A point of width 3: the disc of radius 1.5 around a pixel centre.
      {"width 3, a point",
       4,
       3,
       4,
       3,
       3,
       {"..........", "..........", "...###....", "...###....", "...###....", "..........", "..........",
        ".........."}},
      // Centre line (2, 2) to (6, 6), radius 2: five pixels across each row (4 sqrt 2 = 5.7).
      {"width 4, diagonal",
       1,
       1,
       5,
       5,
       4,
       {".##.......", "####......", "#####.....", ".#####....", "..#####...", "...#####..", "....####..",
        ".....##..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = MakeImage(10, 8, kBackground);
    DrawStroke(image.get(), c.x0, c.y0, c.x1, c.y1, 0xFF00, 0xFF00, 0xFF00,
               StrokeStyle{c.width, false, false});
    EXPECT_EQ(Picture(image), c.expected);
  }
}

TEST(DrawStroke, AntialiasedCoverage) {
  // Along the axes an anti-aliased stroke stays crisp: whole rows, no fringe.
  {
    Image image = MakeImage(12, 8, kBackground);
    DrawStroke(image.get(), 2, 3, 9, 3, 0xFF00, 0, 0, StrokeStyle{2, true, false});
    for (int x = 4; x <= 8; ++x) {
      EXPECT_EQ(image->At(x, 3).a, 0xFFFF);
      EXPECT_EQ(image->At(x, 4).a, 0xFFFF);
      EXPECT_EQ(image->At(x, 2), kBackground);
      EXPECT_EQ(image->At(x, 5), kBackground);
    }
  }
  // Across a diagonal of width 2 (centre line through pixel corners (1, 1) to (11, 11)):
  // coverage = 1.5 - d, d the distance of the pixel centre from the line.
  Image image = MakeImage(14, 14, {0, 0, 0, 0});
  DrawStroke(image.get(), 0, 0, 10, 10, 0xFF00, 0x8000, 0x0100, StrokeStyle{2, true, false});
  struct Pixel {
    int x, y;
    WORD alpha;
  };
  for (const Pixel p :
       {Pixel{5, 5, 0xFFFF}, Pixel{5, 4, 51962}, Pixel{4, 5, 51962}, Pixel{6, 4, 5622}, Pixel{7, 4, 0}}) {
    SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
    EXPECT_EQ(image->At(p.x, p.y).a, p.alpha);
    // Over transparent black the colour is the stroke's wherever it lands at all.
    if (p.alpha) {
      EXPECT_EQ(image->At(p.x, p.y), (BMM_Color_64{0xFF00, 0x8000, 0x0100, p.alpha}));
    }
  }
  // Every inner row carries about the stroke's width across a 45 degree line, w sqrt 2; the
  // coverage is the box filter of a straight edge, not the exact pixel area, hence 3 %.
  for (int y = 4; y <= 8; ++y) {
    double sum = 0;
    for (int x = 0; x < 14; ++x) sum += image->At(x, y).a / 65535.0;
    EXPECT_NEAR(sum, 2 * std::sqrt(2.0), 0.03 * 2 * std::sqrt(2.0)) << "row " << y;
  }
}

TEST(DrawStroke, AntialiasedStrokeIsCompositedOverAStraightAlphaBackground) {
  const BMM_Color_64 below{0x0000, 0x0000, 0xFFFF, 0x8000};  // half-transparent blue
  Image image = MakeImage(14, 14, below);
  DrawStroke(image.get(), 0, 0, 10, 10, 0xFFFF, 0, 0, StrokeStyle{2, true, false});
  struct Pixel {
    int x, y;
    std::uint32_t alpha;  // the stroke's coverage there
  };
  for (const Pixel p : {Pixel{5, 5, 0xFFFF}, Pixel{5, 4, 51962}, Pixel{6, 4, 5622}, Pixel{7, 4, 0}}) {
    BMM_Color_64 expected = below;
    extras::OverPlain(&expected, 0xFFFF, 0, 0, p.alpha);  // once: each pixel is composited once
    EXPECT_EQ(image->At(p.x, p.y), expected) << "(" << p.x << ", " << p.y << ")";
  }
}

TEST(DrawStroke, WideStrokesWrapOrClipAtTheEdge) {
  // Width 3 along row 0 from column 6 to 11 of a 10 x 5 image covers columns 5 to 12 of rows
  // -1 to 1: in wrap mode columns 10 to 12 re-enter at 0 to 2 and row -1 as row 4.
  Image wrapped = MakeImage(10, 5, kBackground), clipped = MakeImage(10, 5, kBackground);
  DrawStroke(wrapped.get(), 6, 0, 11, 0, 0xFF00, 0xFF00, 0xFF00, StrokeStyle{3, false, true});
  DrawStroke(clipped.get(), 6, 0, 11, 0, 0xFF00, 0xFF00, 0xFF00, StrokeStyle{3, false, false});
  EXPECT_EQ(Picture(wrapped),
            (std::vector<std::string>{"###..#####", "###..#####", "..........", "..........", "###..#####"}));
  EXPECT_EQ(Picture(clipped),
            (std::vector<std::string>{".....#####", ".....#####", "..........", "..........", ".........."}));
  // An anti-aliased stroke wraps the same way: the pixels re-entering at the left are the
  // ones leaving at the right, with the same coverage.
  Image aaWide = MakeImage(30, 5, kBackground), aaWrapped = MakeImage(10, 5, kBackground);
  DrawStroke(aaWide.get(), 6, 2, 11, 3, 0xFF00, 0xFF00, 0xFF00, StrokeStyle{3, true, false});
  DrawStroke(aaWrapped.get(), 6, 2, 11, 3, 0xFF00, 0xFF00, 0xFF00, StrokeStyle{3, true, true});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 30; ++x) {
      if (aaWide->At(x, y) == kBackground) continue;
      EXPECT_EQ(aaWrapped->At(x % 10, y), aaWide->At(x, y)) << x << ", " << y;
    }
}

}  // namespace
