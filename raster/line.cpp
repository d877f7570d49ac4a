// One line of single pixels by an integer Bresenham walk from (x0, y0) to (x1, y1).
// The error is advanced before each pixel is placed, and the minor coordinate steps as soon
// as the error reaches the major length: exact diagonals therefore run one step along y, and
// a zero-length line lands on (x0, y0 - 1). Wrap mode moves the walking position itself to
// the opposite border when it leaves the image, so the walk goes on from there; clip mode
// drops the pixels outside and leaves the walk alone; repeat mode leaves the walk alone and
// puts each pixel at x mod width, y mod height.
#include "raster/line.h"

#include <cstdint>

#include "raster/line_walk.h"

void DrawLine(int x0, int y0, int x1, int y1, int r, int g, int b, Bitmap* bitmap, int wrap) {
  const BMM_Color_64 pixel{static_cast<WORD>(r & 0xFFFF), static_cast<WORD>(g & 0xFFFF),
                           static_cast<WORD>(b & 0xFFFF), 0xFFFF};
  WalkLine(x0, y0, x1, y1, [&](std::int64_t& x, std::int64_t& y) {
    // The image size is asked again for every pixel, as the host reports it (0 x 0 for a
    // bitmap without storage, whose writes it refuses).
    std::int64_t px = 0, py = 0;
    if (PlaceWalkPixel(x, y, bitmap->Width(), bitmap->Height(), wrap, &px, &py))
      bitmap->PutPixels(static_cast<int>(px), static_cast<int>(py), 1, &pixel);
  });
}
