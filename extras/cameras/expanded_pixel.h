// One pixel of the spline's expansion (ExpandImage of spline/pyramid.h: every pixel of the
// small image replicated into a 2 x 2 block, the border extended by point reflection, the
// 5 x 5 kernel, the sum divided by 273 and limited to 0 ... 0xffff), computed alone, for the
// merge's level 0, which needs the expansion only on the texels a photo won.
#pragma once

#include <cstdint>

// r, g, b of pixel (x, y) of the expansion of small, a width x height image of four 16-bit
// channels per pixel; 0 <= x < 2 width, 0 <= y < 2 height. Bit for bit ExpandImage's.
void ExpandedPixel(const std::uint16_t* small, int width, int height, int x, int y, std::int32_t out[3]);
