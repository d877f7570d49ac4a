// The two rasterisers restricted to a band of destination rows, for drawing one picture on
// several threads: each thread takes a band, draws every line or face in the usual order and
// writes only the pixels of its rows. The walks are the plain ones, step for step (a band
// still walks what lies above it), so a pixel receives exactly the writes, in exactly the
// order, that DrawLine and DrawTexturedTriangle give it; bands that together cover the rows
// make the same image as one plain pass.
#pragma once

#include <climits>
#include <cstdint>

#include "host/bitmap.h"
#include "raster/line_pixels.h"
#include "raster/textured_triangle.h"

// Bitmap rows first <= row < last (row 0 at the top).
struct RowBand {
  int first = 0;
  int last = 0;
  bool Holds(long long row) const { return row >= first && row < last; }
};

// DrawLine(x0, y0, x1, y1, r, g, b, bitmap, wrap), writing only the pixels whose (final,
// after wrap mode has moved it) row lies in band.
void DrawLineInBand(int x0, int y0, int x1, int y1, int r, int g, int b, Bitmap* bitmap, int wrap,
                    RowBand band);
// The same in colour `pixel` into storage asked of the bitmap once for many lines
// (StorageOf; its pixels not null): the same pixels, in the same order.
void DrawLineInBand(int x0, int y0, int x1, int y1, const BMM_Color_64& pixel, const LineStorage& storage,
                    int wrap, RowBand band);

// The rows DrawLine of these end points can write in a bitmap `height` rows high, as a band
// (a sure superset, possibly reaching outside the bitmap; every row when wrap mode may move
// the walk). A band that misses it receives nothing from DrawLineInBand.
inline RowBand LineRows(int y0, int y1, int height, int wrap) {
  // Without wrapping, the rows run from y0 to y1, one further along y for a diagonal, one
  // above for a zero-length line.
  const long long low = static_cast<long long>(y0 < y1 ? y0 : y1) - 1;
  const long long high = static_cast<long long>(y0 < y1 ? y1 : y0) + 1;
  // A walk that leaves the rows of the image may be moved anywhere by wrap mode.
  if (wrap && (low < 0 || high >= height)) return RowBand{INT_MIN, INT_MAX};
  return RowBand{static_cast<int>(low < INT_MIN ? INT_MIN : low),
                 static_cast<int>(high + 1 > INT_MAX ? INT_MAX : high + 1)};
}
// Whether LineRows(y0, y1, height, wrap) meets band.
bool LineMayTouchBand(int y0, int y1, int height, int wrap, RowBand band);

// A record of which pixels were drawn: one byte per pixel, row after row, row 0 at the top;
// a drawn pixel inside it is set to 1, one outside it is not recorded. Bands of disjoint rows
// never write the same byte.
struct PixelMask {
  std::uint8_t* bytes = nullptr;  // null: nothing is recorded
  int width = 0;
  int height = 0;
};

// DrawTexturedTriangle(destination, vertices, texture, alpha), writing only the spans whose
// bitmap row lies in band; the walk stops once it is below the band. With a mask, the
// columns ceil(left x) to ceil(right x) - 1 of each of those spans (the pixels it draws) are
// also marked in the mask's row of the same number; the mask must be as high as the
// destination (its rows are the destination's).
void DrawTexturedTriangleInBand(Bitmap* destination, const TexVertex* vertices, Bitmap* texture, int alpha,
                                RowBand band, PixelMask mask = {});
// The same with the destination and texture as SpanBitmaps(destination, texture) reaches
// them, asked once by the caller for many triangles.
void DrawTexturedTriangleInBand(const SpanBitmaps& bitmaps, const TexVertex* vertices, int alpha, RowBand band,
                                PixelMask mask = {});

// The bitmap rows the triangle can write in a destination `height` rows high, as a band
// (possibly reaching outside the bitmap, empty when it writes nothing); a band that misses
// it receives nothing from DrawTexturedTriangleInBand.
RowBand TriangleRows(const TexVertex* vertices, int height);
