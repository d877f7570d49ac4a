// The multiresolution spline: merges one bitmap into another under the other's alpha mask
// by blending their band-pass pyramids level by level.
#pragma once

#include "host/bitmap.h"

// Merges other into main in place, with other's alpha as the mask (0xffff: other's colours,
// 0: main's). Both bitmaps have main's size. Answers 1 on success; 0 after telling the user
// why, leaving main unchanged.
int SplineBlend(Bitmap* main, Bitmap* other);
