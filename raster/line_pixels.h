// Where the pixels of one line walk go, for DrawLine and its banded form: straight into the
// bitmap's storage when the host offers it, through PutPixels one pixel at a time when it
// does not. Both ways place the same pixels in the same order (the walk of line_walk.h and
// its placement in each mode), so they make the same image.
#pragma once

#include <cstdint>

#include "host/bitmap.h"
#include "raster/line_walk.h"

// Whether every position the walk from (x0, y0) to (x1, y1) visits lies inside an image of
// width x height, so that no mode moves or drops any of them: x stays within x0 .. x1, y
// within one row beyond y0 .. y1 (the diagonal's step before its first pixel, the zero-length
// line's row above).
inline bool LineWalkStaysInside(int x0, int y0, int x1, int y1, std::int64_t width, std::int64_t height) {
  const std::int64_t left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
  const std::int64_t top = (y0 < y1 ? y0 : y1) - std::int64_t{1};
  const std::int64_t bottom = (y0 < y1 ? y1 : y0) + std::int64_t{1};
  return left >= 0 && right < width && top >= 0 && bottom < height;
}

// The walk of a line that stays inside the image, written through a pointer that follows
// it: the steps of WalkLine, the pixel stored where keepRow(row) allows.
template <class KeepRow>
inline void StoreInsideLine(int x0, int y0, int x1, int y1, const BMM_Color_64& pixel, BMM_Color_64* storage,
                            std::int64_t width, KeepRow&& keepRow) {
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  const std::int64_t sx = dx > 0 ? 1 : -1;
  const std::int64_t sy = dy > 0 ? 1 : -1;
  const std::int64_t ax = dx < 0 ? -dx : dx;
  const std::int64_t ay = dy < 0 ? -dy : dy;
  const std::int64_t rowStep = sy * width;
  std::int64_t err = 0;
  std::int64_t y = y0;
  BMM_Color_64* at = storage + (std::int64_t{y0} * width + x0);
  if (ax >= ay) {
    for (std::int64_t i = 0; i <= ax; ++i) {
      err += ay;
      if (err >= ax) {
        err -= ax;
        y += sy;
        at += rowStep;
      }
      if (keepRow(y)) *at = pixel;
      at += sx;
    }
  } else {
    for (std::int64_t j = 0; j <= ay; ++j) {
      err += ax;
      if (err >= ay) {
        err -= ay;
        at += sx;
      }
      if (keepRow(y)) *at = pixel;
      y += sy;
      at += rowStep;
    }
  }
}

// Draws the line in colour `pixel` in the given mode (wrap as DrawLine takes it), each pixel
// whose final row satisfies keepRow(row).
template <class KeepRow>
inline void DrawLinePixels(int x0, int y0, int x1, int y1, const BMM_Color_64& pixel, Bitmap* bitmap, int wrap,
                           KeepRow&& keepRow) {
  if (BMM_Color_64* storage = bitmap->GetStorage()) {
    // The storage holds Width() x Height() pixels, a size that does not change while a
    // line is drawn: it is asked once.
    const std::int64_t width = bitmap->Width();
    const std::int64_t height = bitmap->Height();
    if (LineWalkStaysInside(x0, y0, x1, y1, width, height)) {
      StoreInsideLine(x0, y0, x1, y1, pixel, storage, width, keepRow);
      return;
    }
    WalkLine(x0, y0, x1, y1, [&](std::int64_t& x, std::int64_t& y) {
      std::int64_t px = 0, py = 0;
      if (PlaceWalkPixel(x, y, width, height, wrap, &px, &py) && keepRow(py)) storage[py * width + px] = pixel;
    });
    return;
  }
  WalkLine(x0, y0, x1, y1, [&](std::int64_t& x, std::int64_t& y) {
    // The image size is asked again for every pixel, as the host reports it (0 x 0 for a
    // bitmap without storage, whose writes it refuses).
    std::int64_t px = 0, py = 0;
    if (PlaceWalkPixel(x, y, bitmap->Width(), bitmap->Height(), wrap, &px, &py) && keepRow(py))
      bitmap->PutPixels(static_cast<int>(px), static_cast<int>(py), 1, &pixel);
  });
}
