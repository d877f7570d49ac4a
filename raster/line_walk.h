// The integer Bresenham walk of DrawLine, shared with its banded form so that both place the
// same pixels in the same order. The error is advanced before each pixel is placed, and the
// minor coordinate steps as soon as the error reaches the major length: exact diagonals
// therefore run one step along y, and a zero-length line lands on (x0, y0 - 1).
#pragma once

#include <cstdint>

#include "raster/line.h"

// Wrap mode moves the walking position itself to the opposite border when it leaves an image
// of width x height (so the walk goes on from there) and answers true; clip mode leaves the
// position alone and answers whether it lies inside.
inline bool PlaceWalkPosition(std::int64_t& x, std::int64_t& y, std::int64_t width, std::int64_t height,
                              int wrap) {
  if (wrap && wrap != kLineRepeat) {
    if (x >= width) x = 0;
    else if (x < 0) x = width - 1;
    if (y >= height) y = 0;
    else if (y < 0) y = height - 1;
    return true;
  }
  return x >= 0 && x < width && y >= 0 && y < height;
}

// Where a pixel of the walk at (x, y) goes: in repeat mode (wrap kLineRepeat) to
// (x mod width, y mod height) with the walk left alone, true unless the image has no
// pixels; otherwise PlaceWalkPosition, the pixel at the (possibly moved) walking position.
inline bool PlaceWalkPixel(std::int64_t& x, std::int64_t& y, std::int64_t width, std::int64_t height, int wrap,
                           std::int64_t* px, std::int64_t* py) {
  if (wrap == kLineRepeat) {
    if (width <= 0 || height <= 0) return false;
    *px = (x % width + width) % width;
    *py = (y % height + height) % height;
    return true;
  }
  const bool inside = PlaceWalkPosition(x, y, width, height, wrap);
  *px = x;
  *py = y;
  return inside;
}

// Walks from (x0, y0) to (x1, y1), calling place(x, y) for every pixel with the walking
// position (std::int64_t&, which place may move). The walk is kept in 64 bits so that the
// differences of any two ints, and the step past the last pixel, cannot overflow.
template <class Place>
inline void WalkLine(int x0, int y0, int x1, int y1, Place&& place) {
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  const std::int64_t sx = dx > 0 ? 1 : -1;
  const std::int64_t sy = dy > 0 ? 1 : -1;
  const std::int64_t ax = dx < 0 ? -dx : dx;
  const std::int64_t ay = dy < 0 ? -dy : dy;
  std::int64_t err = 0;
  std::int64_t x = x0;
  std::int64_t y = y0;
  if (ax >= ay) {
    // Shallow walk (exact diagonals and the zero-length line included).
    for (std::int64_t i = 0; i <= ax; ++i) {
      err += ay;
      if (err >= ax) {
        err -= ax;
        y += sy;
      }
      place(x, y);
      x += sx;
    }
  } else {
    // Steep walk.
    for (std::int64_t j = 0; j <= ay; ++j) {
      err += ax;
      if (err >= ay) {
        err -= ay;
        x += sx;
      }
      place(x, y);
      y += sy;
    }
  }
}
