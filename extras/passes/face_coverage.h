// Which pixels the face fill gives a mapped layout triangle, whichever its winding.
#pragma once

#include <algorithm>
#include <cstdint>

#include "layout/layout_pixel_mapping.h"

namespace extras {

// Calls span(row, firstColumn, endColumn) for each row j of 0..height-1 that the triangle
// fills, with the columns firstColumn <= i < endColumn (within 0..width) whose pixel centre
// (i + 1/2, j + 1/2) lies inside the triangle of the three corners (image columns and rows,
// row 0 at the top). A centre on an edge counts only for a top edge (horizontal, the inside
// below it) or a left edge (the inside to its right): faces sharing an edge fill each pixel
// along it once, whatever their windings. A zero-area triangle fills nothing.
// Corners are within the layout mapping's limit (|x|, |y| <= 2^29), so every edge value
// below fits in 64 bits. Rows are visited top to bottom, between rowBegin and rowEnd only
// (clamped to 0..height).
template <typename Span>
void ForEachFaceSpan(const LayoutPixel* corners, int width, int height, int rowBegin, int rowEnd, Span span) {
  LayoutPixel v[3] = {corners[0], corners[1], corners[2]};
  // Orient the corners so that the edge value below is positive inside (clockwise as seen
  // with row 0 at the top).
  const std::int64_t area = (std::int64_t{v[1].x} - v[0].x) * (std::int64_t{v[2].y} - v[0].y) -
                            (std::int64_t{v[2].x} - v[0].x) * (std::int64_t{v[1].y} - v[0].y);
  if (area == 0) return;
  if (area < 0) std::swap(v[1], v[2]);

  // Edge a->b at centre (i + 1/2, j + 1/2), doubled: E = dx (2j + 1 - 2ay) - dy (2i + 1 - 2ax),
  // inside when E > 0, or E = 0 on a top or left edge (dy < 0, or dy = 0 and dx > 0).
  struct Edge {
    std::int64_t dx, dy, ax, ay, bias;
  } edges[3];
  for (int e = 0; e < 3; ++e) {
    const LayoutPixel& a = v[e];
    const LayoutPixel& b = v[(e + 1) % 3];
    Edge& edge = edges[e];
    edge.dx = std::int64_t{b.x} - a.x;
    edge.dy = std::int64_t{b.y} - a.y;
    edge.ax = a.x;
    edge.ay = a.y;
    edge.bias = (edge.dy < 0 || (edge.dy == 0 && edge.dx > 0)) ? 1 : 0;
  }
  const std::int64_t minY = std::min({v[0].y, v[1].y, v[2].y});
  const std::int64_t maxY = std::max({v[0].y, v[1].y, v[2].y});
  const std::int64_t rowFirst = std::max<std::int64_t>({minY, 0, rowBegin});
  const std::int64_t rowLast =
      std::min<std::int64_t>({maxY, std::int64_t{height} - 1, std::int64_t{rowEnd} - 1});

  auto floorDiv = [](std::int64_t n, std::int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
  for (std::int64_t j = rowFirst; j <= rowLast; ++j) {
    std::int64_t first = 0, end = width;
    for (const Edge& edge : edges) {
      // E(i) + bias > 0 with E(i) = c - 2 dy i.
      const std::int64_t c = edge.dx * (2 * j + 1 - 2 * edge.ay) - edge.dy * (1 - 2 * edge.ax) + edge.bias;
      if (edge.dy == 0) {
        if (c <= 0) first = end;  // the whole row is outside this edge
      } else if (edge.dy < 0) {
        // c + t i > 0, t = -2 dy: i > -c / t.
        first = std::max(first, floorDiv(-c, -2 * edge.dy) + 1);
      } else {
        // c - t i > 0, t = 2 dy: i < c / t.
        end = std::min(end, -floorDiv(-c, 2 * edge.dy));
      }
    }
    if (first < end) span(static_cast<int>(j), static_cast<int>(first), static_cast<int>(end));
  }
}

}  // namespace extras
