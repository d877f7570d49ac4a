// The smoothing step of the multiresolution spline: a 5 x 5 integer Gaussian on images of
// Pixel4, with the border extended by point reflection through the edge pixels so that linear
// gradients continue across it. All four channels, alpha included, are treated alike.
#pragma once

#include <cstdint>

// The working pixel of the spline: four signed 32-bit channels in this order.
struct Pixel4 {
  std::int32_t r = 0;
  std::int32_t g = 0;
  std::int32_t b = 0;
  std::int32_t a = 0;
  bool operator==(const Pixel4&) const = default;
};

// A Pixel4 image is width x height pixels stored row after row with no gaps, row 0 first, its
// size passed beside it. Every image an operation returns is new, owned by the caller and
// released with ReleaseImage.
void ReleaseImage(Pixel4* image);  // null is allowed

// The 5 x 5 weights, row by row; they sum to 273. The only kernel the spline ever passes.
extern const std::int32_t GaussianKernel[25];

// The image copied into a (width + 4) x (height + 4) image with two extra pixels on every side:
// image pixel (x, y) sits at (x + 2, y + 2); columns -2, -1 are 2 p[0] - p[2] and 2 p[0] - p[1],
// columns w, w + 1 are 2 p[w-1] - p[w-2] and 2 p[w-1] - p[w-3] (rows of the image first), then
// rows -2, -1, h, h + 1 likewise over every column of the copy, so the corners are reflections
// of reflections. Values stay as computed (they may leave 0 ... 0xffff).
// - width and height at least 2; along a side of exactly 2 pixels the outer border pixel
//   (-2 or w + 1) repeats the edge pixel nearest to it and the inner one keeps its reflection.
// - Answers null, without telling anyone, when memory runs out.
Pixel4* ExtendBorder(const Pixel4* image, int width, int height);

// The image convolved with the 5 x 5 kernel over its extended copy, per channel: a 32-bit sum,
// divided by the kernel's own sum with truncation toward zero, then limited to 0 ... 0xffff.
// - kernel: 25 weights, row by row, with a nonzero sum; width and height at least 2.
// - The input is not changed. On running out of memory: "Memory Error!" message box, null.
Pixel4* GaussianFilter(const Pixel4* image, const std::int32_t* kernel, int width, int height);
