// The layout pixel mapping of the wireframe and the tick pass: a layout map vertex (u, v)
// goes to column X = trunc(W u) and row Y = (H - 1) - trunc((H - 1) v), the products formed
// in double precision. Row 0 is the top, so v = 0 lies on the bottom row; u = 1 lands on
// column W, one past the right edge (the line's wrap mode puts it on column 0).
#pragma once

#include <cmath>

#include "host/geom.h"

struct LayoutPixel {
  int x = 0;
  int y = 0;
  bool operator==(const LayoutPixel&) const = default;
};

// Mapped coordinates are kept within +-2^29, so that a line between two mapped points, or a
// tick stroke around one, stays inside the line walk's int arithmetic.
constexpr double kLayoutPixelLimit = 536870912.0;

// Maps the first two components of a layout map vertex into an image of width x height.
// Answers false, leaving *pixel alone, when u or v is not finite or maps beyond the limit:
// such a vertex is not drawn.
inline bool MapLayoutPixel(const Point3& uv, int width, int height, LayoutPixel* pixel) {
  const double x = std::trunc(static_cast<double>(width) * static_cast<double>(uv.x));
  const double y = std::trunc(static_cast<double>(height - 1) * static_cast<double>(uv.y));
  // Written so that NaN fails too.
  if (!(std::fabs(x) <= kLayoutPixelLimit) || !(std::fabs(y) <= kLayoutPixelLimit)) return false;
  pixel->x = static_cast<int>(x);
  pixel->y = (height - 1) - static_cast<int>(y);
  return true;
}
