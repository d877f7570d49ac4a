// One line of single pixels by an integer Bresenham walk from (x0, y0) to (x1, y1).
// The error is advanced before each pixel is placed, and the minor coordinate steps as soon
// as the error reaches the major length: exact diagonals therefore run one step along y, and
// a zero-length line lands on (x0, y0 - 1). Wrap mode moves the walking position itself to
// the opposite border when it leaves the image, so the walk goes on from there; clip mode
// drops the pixels outside and leaves the walk alone.
#include "raster/line.h"

#include <cstdint>

namespace {

// Places one pixel of the walk. The image size is asked again every time, as the host
// reports it (0 x 0 for a bitmap without storage, whose writes it refuses).
void PlacePixel(std::int64_t& x, std::int64_t& y, const BMM_Color_64& pixel, Bitmap* bitmap,
                int wrap) {
  const std::int64_t width = bitmap->Width();
  const std::int64_t height = bitmap->Height();
  if (wrap) {
    if (x >= width) x = 0;
    else if (x < 0) x = width - 1;
    if (y >= height) y = 0;
    else if (y < 0) y = height - 1;
  } else if (x < 0 || x >= width || y < 0 || y >= height) {
    return;
  }
  bitmap->PutPixels(static_cast<int>(x), static_cast<int>(y), 1, &pixel);
}

}  // namespace

void DrawLine(int x0, int y0, int x1, int y1, int r, int g, int b, Bitmap* bitmap, int wrap) {
  const BMM_Color_64 pixel{static_cast<WORD>(r & 0xFFFF), static_cast<WORD>(g & 0xFFFF),
                           static_cast<WORD>(b & 0xFFFF), 0xFFFF};

  // The walk is kept in 64 bits so that the differences of any two ints, and the step past
  // the last pixel, cannot overflow; for every line that fits in the image nothing changes.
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
      PlacePixel(x, y, pixel, bitmap, wrap);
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
      PlacePixel(x, y, pixel, bitmap, wrap);
      y += sy;
    }
  }
}
