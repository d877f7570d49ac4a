// Which pixels a pass wrote: one byte per pixel, and the marking of the exact pixels the bake
// pass's textured triangle fills.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/textured_triangle.h"

// The largest side of a mask: that of a host bitmap (16-bit sizes).
constexpr int kMaxMaskSide = 65535;

// One byte per pixel, row after row, row 0 at the top (as in a host bitmap); 1 = covered,
// 0 = not.
struct CoverageMask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> covered;

  // Resizes to w x h (negative sizes count as 0) with every pixel uncovered. Answers false,
  // leaving the mask empty (0 x 0), when a side exceeds kMaxMaskSide or the memory cannot be
  // had; no exception escapes.
  bool Allocate(int w, int h);
  // Whether (x, y) lies inside and is covered; anything outside the mask is not.
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           covered[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] != 0;
  }
};

// Marks exactly the pixels DrawTexturedTriangle(destination, vertices, ...) writes for these
// vertices into a destination of mask->width x mask->height:
// - the same sorting, the same TriangleEdge stepping of x in floats, the same spans from
//   ceil(left x) to ceil(right x), so the same top-left rule and the same slivers;
// - nothing for A <= 0 (clockwise or degenerate) or a NaN area, as there;
// - the row of integer y lands in mask row height - 1 - y, as there;
// - pixels outside the mask are skipped (the bitmap refuses them there).
// Only x and y of the vertices are read. mask must not be null; an empty mask marks nothing.
void MarkTriangleCoverage(const TexVertex* vertices, CoverageMask* mask);
