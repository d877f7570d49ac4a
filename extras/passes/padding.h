// Padding of a bake (the colour of the nearest baked pixel spread into the gaps around it)
// and the clearing of pixels no pass covered.
#pragma once

#include "extras/passes/coverage_mask.h"
#include "host/bitmap.h"

constexpr int kMaxPaddingRadius = 64;

// Every pixel that is not in `baked` and lies within `radius` pixels of a baked pixel takes
// the red, green and blue of the nearest baked pixel, with alpha 0xFFFF; every other pixel is
// left as it is. Answers false, leaving the image untouched, when the working memory cannot
// be had (no exception escapes).
// - Distance: Euclidean between pixel positions; "within" means distance <= radius (exact, in
//   integers: dx^2 + dy^2 <= radius^2).
// - Ties: of the baked pixels at the least distance, the one in the leftmost column, and of
//   those the one in the top row (row 0 at the top). Deterministic, whatever the thread count.
// - radius is clamped to 0..kMaxPaddingRadius; 0 pads nothing.
// - baked must have the image's width and height; a mask of another size pads nothing (and
//   answers true). Nothing outside the image counts as baked: the border ends the search.
// - Cost: linear in the image size (a distance transform banded to the radius), independent
//   of the radius but for the rows read around padded pixels; working memory 2 bytes a pixel
//   plus a band of rows. threads: how many threads compute it (0: PassThreadCount()); the image
//   is read and written only by the calling thread, in runs of pixels.
bool PadBakedPixels(Bitmap* image, const CoverageMask& baked, int radius, int threads = 0);

// Every pixel not in `covered` gets (r, g, b) (low 16 bits of each) and alpha 0; covered
// pixels are left as they are. A mask of another size than the image clears nothing.
void ClearUncoveredPixels(Bitmap* image, const CoverageMask& covered, int r, int g, int b);
