// Coverage of the bake pass's textured triangle without its texturing: the same vertex sort,
// the same float stepping of the edges' x and the same spans as DrawTexturedTriangle, so
// that the marked pixels are exactly the ones it writes (slivers and shared edges included).
// Only x is stepped: 1/z, u/z and v/z never decide whether a pixel is drawn.
#include "extras/passes/coverage_mask.h"
#include "raster/triangle_order.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

bool CoverageMask::Allocate(int w, int h) {
  width = 0;
  height = 0;
  covered.clear();
  if (w > kMaxMaskSide || h > kMaxMaskSide) return false;
  const std::size_t cw = w > 0 ? static_cast<std::size_t>(w) : 0;
  const std::size_t ch = h > 0 ? static_cast<std::size_t>(h) : 0;
  try {
    covered.assign(cw * ch, 0);
  } catch (...) {  // bad_alloc, or a size past the vector's limit
    covered = {};
    return false;
  }
  width = static_cast<int>(cw);
  height = static_cast<int>(ch);
  return true;
}

namespace {

// The rasteriser's conversion of a row or column start, restated: ceil, then truncation
// toward zero clamped to int, non-finite values to 0. Without a call into the maths library.
int CeilToInt(float value) {
  const double v = value;
  if (!std::isfinite(v)) return 0;
  if (v <= -2147483648.0) return INT_MIN;
  if (v >= 2147483647.0) return INT_MAX;
  const auto t = static_cast<std::int64_t>(v);  // toward zero
  return static_cast<int>(t + (static_cast<double>(t) < v ? 1 : 0));
}

int ClampToInt(std::int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The x part of TriangleEdge: set up and stepped with the same float roundings.
struct EdgeX {
  EdgeX(const TexVertex& t, const TexVertex& b) {
    row = CeilToInt(t.y);
    rowsLeft = ClampToInt(std::int64_t{CeilToInt(b.y)} - row);
    if (rowsLeft <= 0) {
      rowsLeft = 0;
      return;
    }
    const float yPre = static_cast<float>(row - double{t.y});
    const float r = static_cast<float>(1.0 / (double{b.y} - t.y));
    const float w = static_cast<float>(double{b.x} - t.x);
    x = static_cast<float>(t.x + (double{w} * yPre) * r);
    xPerRow = static_cast<float>(double{w} * r);
  }
  void Step() {
    x = static_cast<float>(double{x} + xPerRow);
    ++row;
    --rowsLeft;
  }
  float x = 0, xPerRow = 0;
  int row = 0, rowsLeft = 0;
};

void MarkSpan(const EdgeX& left, const EdgeX& right, CoverageMask* mask) {
  int start = CeilToInt(left.x);
  int end = CeilToInt(right.x);
  if (end <= start) return;
  const std::int64_t maskRow = std::int64_t{mask->height} - 1 - left.row;
  if (maskRow < 0 || maskRow >= mask->height) return;
  if (start < 0) start = 0;
  if (end > mask->width) end = mask->width;
  if (end <= start) return;
  std::uint8_t* row =
      mask->covered.data() + static_cast<std::size_t>(maskRow) * static_cast<std::size_t>(mask->width);
  for (int column = start; column < end; ++column) row[column] = 1;
}

}  // namespace

void MarkTriangleCoverage(const TexVertex* vertices, CoverageMask* mask) {
  if (mask->width <= 0 || mask->height <= 0) return;
  if (!TriangleIsDrawn(vertices)) return;

  const auto [top, middle, bottom, middleOnRight] = SortTriangle(vertices);

  EdgeX topToBottom(vertices[top], vertices[bottom]);
  EdgeX topToMiddle(vertices[top], vertices[middle]);
  EdgeX middleToBottom(vertices[middle], vertices[bottom]);

  // Rows grow downward in the mask's terms only after the flip; a row past the mask's
  // height (integer y >= height) lands above row 0, and every later row too.
  {
    const EdgeX& left = middleOnRight ? topToBottom : topToMiddle;
    const EdgeX& right = middleOnRight ? topToMiddle : topToBottom;
    for (int rows = topToMiddle.rowsLeft; rows > 0; --rows) {
      if (left.row >= mask->height) return;
      MarkSpan(left, right, mask);
      topToMiddle.Step();
      topToBottom.Step();
    }
  }
  {
    const EdgeX& left = middleOnRight ? topToBottom : middleToBottom;
    const EdgeX& right = middleOnRight ? middleToBottom : topToBottom;
    for (int rows = middleToBottom.rowsLeft; rows > 0; --rows) {
      if (left.row >= mask->height) return;
      MarkSpan(left, right, mask);
      middleToBottom.Step();
      topToBottom.Step();
    }
  }
}
