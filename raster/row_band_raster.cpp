// The line walk and the textured triangle's row walk of line.cpp and textured_triangle.cpp,
// with every write outside a band of rows left out. Both reuse the plain pieces (the line
// walk of line_walk.h; the triangle's order, gradients, edges and span routine), so the
// arithmetic of every pixel is the plain one by construction.
#include "raster/row_band_raster.h"
#include "raster/triangle_order.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// The span's ends as the span routine takes them: ceil, truncated to int, clamped to the
// int range; a value that is not a number gives 0.
int SpanEnd(float x) {
  const double c = std::ceil(static_cast<double>(x));
  if (!std::isfinite(c)) return 0;
  if (c >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (c <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(c);
}

void MarkSpan(const TriangleEdge& left, const TriangleEdge& right, long long row, PixelMask mask) {
  if (row < 0 || row >= mask.height) return;
  const int start = std::max(SpanEnd(left.x), 0);
  const int end = std::min(SpanEnd(right.x), mask.width);
  if (end <= start) return;
  std::uint8_t* bytes = mask.bytes + static_cast<std::size_t>(row) * static_cast<std::size_t>(mask.width);
  std::fill(bytes + start, bytes + end, std::uint8_t{1});
}

int CeilRow(float y) {
  const double c = std::ceil(static_cast<double>(y));
  if (!(c > INT_MIN)) return INT_MIN;
  if (!(c < INT_MAX)) return INT_MAX;
  return static_cast<int>(c);
}

}  // namespace

void DrawLineInBand(int x0, int y0, int x1, int y1, int r, int g, int b, Bitmap* bitmap, int wrap,
                    RowBand band) {
  const BMM_Color_64 pixel{static_cast<WORD>(r & 0xFFFF), static_cast<WORD>(g & 0xFFFF),
                           static_cast<WORD>(b & 0xFFFF), 0xFFFF};
  DrawLinePixels(x0, y0, x1, y1, pixel, bitmap, wrap, [band](std::int64_t row) { return band.Holds(row); });
}

void DrawLineInBand(int x0, int y0, int x1, int y1, const BMM_Color_64& pixel, const LineStorage& storage,
                    int wrap, RowBand band) {
  // Most lines of a wireframe lie inside the image and inside one band, rows one beyond
  // their ends included: then no pixel is moved, dropped or left to another band.
  const long long top = static_cast<long long>(y0 < y1 ? y0 : y1) - 1;
  const long long bottom = static_cast<long long>(y0 < y1 ? y1 : y0) + 1;
  if (top >= band.first && bottom < band.last &&
      LineWalkStaysInside(x0, y0, x1, y1, storage.width, storage.height)) {
    BMM_Color_64* const pixels = storage.pixels;
    const std::int64_t width = storage.width;
    WalkLine(x0, y0, x1, y1, [&](std::int64_t& x, std::int64_t& y) { pixels[y * width + x] = pixel; });
    return;
  }
  StoreLinePixels(x0, y0, x1, y1, pixel, storage, wrap, [band](std::int64_t row) { return band.Holds(row); });
}

bool LineMayTouchBand(int y0, int y1, int height, int wrap, RowBand band) {
  const RowBand rows = LineRows(y0, y1, height, wrap);
  return rows.last > band.first && rows.first < band.last;
}

RowBand TriangleRows(const TexVertex* v, int height) {
  // Integer y from ceil(top y) to ceil(bottom y) - 1 lands in bitmap row height - 1 - y. One
  // row of margin each way costs nothing and makes the band a sure superset.
  const float top = std::min({v[0].y, v[1].y, v[2].y});
  const float bottom = std::max({v[0].y, v[1].y, v[2].y});
  if (!std::isfinite(top) || !std::isfinite(bottom)) return RowBand{INT_MIN, INT_MAX};
  const long long first =
      static_cast<long long>(height) - 1 - (static_cast<long long>(CeilRow(bottom)) - 1) - 1;
  const long long last = static_cast<long long>(height) - 1 - CeilRow(top) + 2;
  auto clamp = [](long long n) { return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX)); };
  return RowBand{clamp(first), clamp(last)};
}

void DrawTexturedTriangleInBand(Bitmap* destination, const TexVertex* vertices, Bitmap* texture, int alpha,
                                RowBand band, PixelMask mask) {
  if (!TriangleIsDrawn(vertices)) return;
  DrawTexturedTriangleInBand(SpanBitmaps(destination, texture), vertices, alpha, band, mask);
}

void DrawTexturedTriangleInBand(const SpanBitmaps& bitmaps, const TexVertex* vertices, int alpha, RowBand band,
                                PixelMask mask) {
  // The walk itself is DrawTexturedTriangle's (textured_triangle.cpp); the mask hears of
  // every span it draws.
  auto mark = [](void* context, long long bitmapRow, const TriangleEdge& left, const TriangleEdge& right) {
    MarkSpan(left, right, bitmapRow, *static_cast<PixelMask*>(context));
  };
  DrawTexturedTriangleRows(bitmaps, vertices, alpha,
                           TriangleRowRange{band.first, band.last, mask.bytes ? +mark : nullptr, &mask});
}
