// The pyramid operations of the spline on Pixel4 images (see gaussian_filter.h for the image
// layout): halving, doubling, difference, sum and scaling. All four channels alike.
#pragma once

#include <cstdint>

#include "spline/gaussian_filter.h"

// The image filtered with GaussianKernel, keeping the even columns of the even rows: a new
// (width / 2) x (height / 2) image; pixel (i, j) is filtered pixel (2i, 2j).
// - width and height even, at least 2. The input is not changed.
// - On running out of memory: "Memory Error!" message box (the filter's or our own), null.
Pixel4* ReduceImage(const Pixel4* image, int width, int height);

// Every pixel replicated into a 2 x 2 block, then filtered: a new (2 width) x (2 height) image.
// Replication rather than zero-insertion means no gain: callers multiply by 1, not 4.
// - width and height are the small size, at least 1. The input is not changed.
// - On running out of memory: "Memory Error!" message box, null.
Pixel4* ExpandImage(const Pixel4* image, int width, int height);

// a - b and a + b per channel in 32-bit signed arithmetic (wrapping), with no limiting: new
// images of width x height, or null after a "Memory Error!" message box.
Pixel4* SubtractImages(const Pixel4* a, const Pixel4* b, int width, int height);
Pixel4* AddImages(const Pixel4* a, const Pixel4* b, int width, int height);

// Every channel multiplied by factor (32-bit, wrapping), in place. Cannot fail.
void ScaleImage(Pixel4* image, int width, int height, std::int32_t factor);
