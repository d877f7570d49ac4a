// One line of single pixels by an integer Bresenham walk from (x0, y0) to (x1, y1).
// The error is advanced before each pixel is placed, and the minor coordinate steps as soon
// as the error reaches the major length: exact diagonals therefore run one step along y, and
// a zero-length line lands on (x0, y0 - 1). Wrap mode moves the walking position itself to
// the opposite border when it leaves the image, so the walk goes on from there; clip mode
// drops the pixels outside and leaves the walk alone; repeat mode leaves the walk alone and
// puts each pixel at x mod width, y mod height. Where the host offers the bitmap's storage the
// pixels are written in place (line_pixels.h).
#include "raster/line.h"

#include <cstdint>

#include "raster/line_pixels.h"

void DrawLine(int x0, int y0, int x1, int y1, int r, int g, int b, Bitmap* bitmap, int wrap) {
  const BMM_Color_64 pixel{static_cast<WORD>(r & 0xFFFF), static_cast<WORD>(g & 0xFFFF),
                           static_cast<WORD>(b & 0xFFFF), 0xFFFF};
  DrawLinePixels(x0, y0, x1, y1, pixel, bitmap, wrap, [](std::int64_t) { return true; });
}
