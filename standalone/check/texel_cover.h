// Which texels of a grid a layout triangle reaches, by two rules: the texels whose square
// it meets (for the mip levels' bleeding), and the texels whose centre it covers (for the
// coverage of the square). Texel (i, j) is the square [i, i + 1] x [j, j + 1] in texel
// units; row 0 at v = 0 (the rows' direction does not matter to either rule).
#pragma once

#include <algorithm>
#include <cmath>

namespace check {

struct TexelPoint {
  double x = 0, y = 0;
};

// The least and greatest x of the triangle within the closed band y0 <= y <= y1, which
// must meet the triangle's y range.
inline void BandExtent(const TexelPoint* t, double y0, double y1, double* xMin, double* xMax) {
  double lo = INFINITY, hi = -INFINITY;
  for (int k = 0; k < 3; ++k) {
    const TexelPoint& a = t[k];
    const TexelPoint& b = t[(k + 1) % 3];
    if (a.y >= y0 && a.y <= y1) {
      lo = std::min(lo, a.x);
      hi = std::max(hi, a.x);
    }
    if (a.y == b.y) continue;
    for (const double y : {y0, y1}) {
      if ((y - a.y) * (y - b.y) > 0) continue;  // the side does not reach this line
      const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  }
  *xMin = lo;
  *xMax = hi;
}

// Calls span(row, first, end) for each row j of 0..rows-1 with the columns first <= i < end
// (within 0..columns) whose open square (i, i + 1) x (j, j + 1) holds a point of the
// triangle: touching a texel's edge or corner only does not reach it. The triangle must
// have positive area; a texel outside the grid is never reached, so a triangle reaching
// beyond the grid counts as clipped to it.
template <typename Span>
void ForEachMeetingTexel(const TexelPoint* t, int columns, int rows, Span span) {
  const double yMin = std::min({t[0].y, t[1].y, t[2].y}), yMax = std::max({t[0].y, t[1].y, t[2].y});
  // Rows j with j < yMax and j + 1 > yMin.
  const double firstRow = std::max(0.0, std::floor(yMin));
  const double endRow = std::min(static_cast<double>(rows), std::ceil(yMax));
  for (double j = firstRow; j < endRow; ++j) {
    double xMin, xMax;
    BandExtent(t, std::max(j, yMin), std::min(j + 1, yMax), &xMin, &xMax);
    // Columns i with i < xMax and i + 1 > xMin.
    const double first = std::max(0.0, std::floor(xMin));
    const double end = std::min(static_cast<double>(columns), std::ceil(xMax));
    if (first < end) span(static_cast<int>(j), static_cast<int>(first), static_cast<int>(end));
  }
}

// Calls span(row, first, end) for each row with the columns whose centre (i + 1/2, j + 1/2)
// lies in the closed triangle, within the grid.
template <typename Span>
void ForEachCentreTexel(const TexelPoint* t, int columns, int rows, Span span) {
  const double yMin = std::min({t[0].y, t[1].y, t[2].y}), yMax = std::max({t[0].y, t[1].y, t[2].y});
  const double firstRow = std::max(0.0, std::ceil(yMin - 0.5));
  const double lastRow = std::min(static_cast<double>(rows) - 1, std::floor(yMax - 0.5));
  for (double j = firstRow; j <= lastRow; ++j) {
    double xMin, xMax;
    BandExtent(t, j + 0.5, j + 0.5, &xMin, &xMax);
    const double first = std::max(0.0, std::ceil(xMin - 0.5));
    const double end = std::min(static_cast<double>(columns), std::floor(xMax - 0.5) + 1);
    if (first < end) span(static_cast<int>(j), static_cast<int>(first), static_cast<int>(end));
  }
}

}  // namespace check
