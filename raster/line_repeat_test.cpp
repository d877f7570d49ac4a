// Repeat mode against a plain reference: the line drawn in clip mode on a canvas large enough
// to hold all of it, every pixel then folded into the image at (x mod W, y mod H). Repeat
// mode must write exactly those pixels, in the walk's order, one write per step.
//
//   canvas (5 x 5 tiles of W x H)        image
//   +--+--+--+--+--+                     +--+
//   |  |  | /|  |  |    fold mod W, H    |/ |
//   |  |  |/ |  |  |   ------------->    |  |
//   +--+--+--+--+--+                     +--+
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/line.h"
#include "raster/recording_bitmap.h"

namespace {

int Mod(int a, int m) { return (a % m + m) % m; }

// The plain reference: clip mode on a canvas of 5 x 5 images whose centre image is the one
// drawn (the lines below stay within two images of it), folded back.
std::vector<Pt> FoldedClipLine(int w, int h, Pt from, Pt to) {
  RecordingBitmap canvas(5 * w, 5 * h);
  DrawLine(from.x + 2 * w, from.y + 2 * h, to.x + 2 * w, to.y + 2 * h, 0, 0, 0, &canvas, 0);
  std::vector<Pt> folded;
  for (const Pt& p : canvas.writes) folded.push_back({Mod(p.x - 2 * w, w), Mod(p.y - 2 * h, h)});
  return folded;
}

TEST(DrawLine, RepeatModePutsEachPixelOfTheWalkAtItsRemainder) {
  struct Case {
    const char* name;
    int w, h;
    Pt from, to;
  };
  const std::vector<Case> cases = {
      {"inside", 10, 8, {1, 1}, {8, 5}},
      {"leaves on the right", 10, 8, {6, 2}, {15, 5}},
      {"starts left of the image", 10, 8, {-7, 3}, {4, 6}},
      {"a layout between v 1 and 2", 16, 16, {2, 18}, {13, 29}},
      {"crosses two tiles in both axes", 9, 7, {-12, -10}, {20, 16}},
      {"steep, upwards, across the top", 12, 6, {3, 4}, {5, -9}},
      {"exact diagonal from outside", 8, 8, {-5, -5}, {10, 10}},
      {"zero length outside", 8, 8, {-3, 17}, {-3, 17}},
      {"one column image", 1, 5, {-2, 0}, {2, 9}},
  };
  for (const Case& c : cases) {
    RecordingBitmap image(c.w, c.h);
    DrawLine(c.from.x, c.from.y, c.to.x, c.to.y, 0, 0, 0, &image, kLineRepeat);
    const std::vector<Pt> expected = FoldedClipLine(c.w, c.h, c.from, c.to);
    EXPECT_EQ(image.writes, expected) << c.name;
    const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y)) + 1;
    EXPECT_EQ(static_cast<int>(image.writes.size()), steps) << c.name;
  }
}

// Where wrap mode moves the walk, repeat mode does not: a line from outside gives other pixels.
TEST(DrawLine, RepeatAndWrapPartWhereTheWalkLeavesTheImage) {
  RecordingBitmap repeat(8, 8), wrap(8, 8);
  DrawLine(-3, 0, 4, 5, 0, 0, 0, &repeat, kLineRepeat);
  DrawLine(-3, 0, 4, 5, 0, 0, 0, &wrap, 1);
  ASSERT_EQ(repeat.writes.size(), wrap.writes.size());
  EXPECT_NE(repeat.writes, wrap.writes);
  // Repeat keeps the slope: the last pixel is where the line ends.
  EXPECT_EQ(repeat.writes.back(), (Pt{4, 5}));
}

TEST(DrawLine, RepeatModeOnAnImageWithoutPixelsWritesNothing) {
  RecordingBitmap empty(0, 0);
  DrawLine(0, 0, 5, 5, 0, 0, 0, &empty, kLineRepeat);
  EXPECT_TRUE(empty.writes.empty());
}

}  // namespace
