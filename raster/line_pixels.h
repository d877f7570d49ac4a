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

// The bitmap's storage as a line writes it: asked of the host once, for many lines (the
// storage holds width x height pixels, a size that does not change while lines are drawn).
struct LineStorage {
  BMM_Color_64* pixels;  // null: the host offers no storage
  std::int64_t width;
  std::int64_t height;
};
inline LineStorage StorageOf(Bitmap* bitmap) {
  BMM_Color_64* pixels = bitmap->GetStorage();
  if (!pixels) return {nullptr, 0, 0};
  return {pixels, bitmap->Width(), bitmap->Height()};
}

// Draws the line in colour `pixel` in the given mode (wrap as DrawLine takes it) into the
// storage, each pixel whose final row satisfies keepRow(row). storage.pixels is not null.
template <class KeepRow>
inline void StoreLinePixels(int x0, int y0, int x1, int y1, const BMM_Color_64& pixel, const LineStorage& storage,
                            int wrap, KeepRow&& keepRow) {
  const std::int64_t width = storage.width, height = storage.height;
  BMM_Color_64* const pixels = storage.pixels;
  if (LineWalkStaysInside(x0, y0, x1, y1, width, height)) {
    // No mode moves or drops a pixel of this walk: each goes where the walk is.
    WalkLine(x0, y0, x1, y1, [&](std::int64_t& x, std::int64_t& y) {
      if (keepRow(y)) pixels[y * width + x] = pixel;
    });
    return;
  }
  WalkLine(x0, y0, x1, y1, [&](std::int64_t& x, std::int64_t& y) {
    std::int64_t px = 0, py = 0;
    if (PlaceWalkPixel(x, y, width, height, wrap, &px, &py) && keepRow(py)) pixels[py * width + px] = pixel;
  });
}

// The same through the bitmap, each pixel whose final row satisfies keepRow(row).
template <class KeepRow>
inline void DrawLinePixels(int x0, int y0, int x1, int y1, const BMM_Color_64& pixel, Bitmap* bitmap, int wrap,
                           KeepRow&& keepRow) {
  const LineStorage storage = StorageOf(bitmap);
  if (storage.pixels) {
    StoreLinePixels(x0, y0, x1, y1, pixel, storage, wrap, keepRow);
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
