// The 5 x 5 Gaussian filter of the spline and the point-reflected border it reads, written
// plainly: this is the reference the fast pyramid kernels are tested against, bit for bit.
// Sums wrap in 32 bits instead of overflowing (they never come near it for spline data).
#include "spline/gaussian_filter.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "host/win.h"
#include "spline/spline_memory.h"

const std::int32_t GaussianKernel[25] = {
    1, 4,  7,  4,  1,   //
    4, 16, 26, 16, 4,   //
    7, 26, 41, 26, 7,   //
    4, 16, 26, 16, 4,   //
    1, 4,  7,  4,  1,
};

void ReleaseImage(Pixel4* image) { SplineRelease(image); }

namespace {

std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// 2 a - b per channel.
Pixel4 Reflect(const Pixel4& a, const Pixel4& b) {
  auto r = [](std::int32_t p, std::int32_t q) {
    return Wrap(2u * static_cast<std::uint32_t>(p) - static_cast<std::uint32_t>(q));
  };
  return {r(a.r, b.r), r(a.g, b.g), r(a.b, b.b), r(a.a, b.a)};
}

// Fills the two border values on each end of a line of n values (n >= 2) whose element i
// lies at at(i); at(-2), at(-1), at(n), at(n + 1) are written.
template <typename At>
void ReflectLine(int n, At at) {
  at(-1) = Reflect(at(0), at(1));
  at(n) = Reflect(at(n - 1), at(n - 2));
  if (n >= 3) {
    at(-2) = Reflect(at(0), at(2));
    at(n + 1) = Reflect(at(n - 1), at(n - 3));
  } else {
    // Two pixels only: the one two places inside does not exist; repeat the nearer edge.
    at(-2) = at(0);
    at(n + 1) = at(n - 1);
  }
}

}  // namespace

Pixel4* ExtendBorder(const Pixel4* image, int width, int height) {
  assert(width >= 2 && height >= 2 && "ExtendBorder needs at least 2 x 2 pixels");
  const std::size_t ew = static_cast<std::size_t>(width) + 4;
  const std::size_t eh = static_cast<std::size_t>(height) + 4;
  auto* copy = static_cast<Pixel4*>(SplineAllocate(ew * eh * sizeof(Pixel4)));
  if (copy == nullptr) return nullptr;
  auto at = [&](std::ptrdiff_t x, std::ptrdiff_t y) -> Pixel4& {
    return copy[static_cast<std::size_t>(y + 2) * ew + static_cast<std::size_t>(x + 2)];
  };

  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) at(x, y) = image[static_cast<std::size_t>(y) * width + x];

  // Sides of the image rows first, then top and bottom over every column of the copy, so
  // that the corners come out as reflections of reflections.
  for (int y = 0; y < height; ++y) ReflectLine(width, [&](int x) -> Pixel4& { return at(x, y); });
  for (int x = -2; x < width + 2; ++x)
    ReflectLine(height, [&](int y) -> Pixel4& { return at(x, y); });
  return copy;
}

Pixel4* GaussianFilter(const Pixel4* image, const std::int32_t* kernel, int width, int height) {
  static const char* const kText = "Unable to create temporary bitmap for filtering.\n";
  Pixel4* extended = ExtendBorder(image, width, height);
  if (extended == nullptr) {
    MessageBoxA(nullptr, kText, "Memory Error!", MB_OK);
    return nullptr;
  }
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  auto* out = static_cast<Pixel4*>(SplineAllocate(pixels * sizeof(Pixel4)));
  if (out == nullptr) {
    ReleaseImage(extended);
    MessageBoxA(nullptr, kText, "Memory Error!", MB_OK);
    return nullptr;
  }

  std::uint32_t weightSum = 0;
  for (int i = 0; i < 25; ++i) weightSum += static_cast<std::uint32_t>(kernel[i]);
  const std::int32_t W = Wrap(weightSum);

  const std::size_t ew = static_cast<std::size_t>(width) + 4;
  auto limit = [W](std::uint32_t S) {
    std::int32_t value = Wrap(S) / W;
    if (value >= 0xffff) value = 0xffff;
    if (value <= 0) value = 0;
    return value;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The four channels side by side, each with its own 32-bit sum.
      std::uint32_t S[4] = {0, 0, 0, 0};
      for (int i = 0; i < 5; ++i) {
        const Pixel4* e = extended + (y + i) * ew + x;
        for (int j = 0; j < 5; ++j) {
          const auto k = static_cast<std::uint32_t>(kernel[i * 5 + j]);
          S[0] += k * static_cast<std::uint32_t>(e[j].r);
          S[1] += k * static_cast<std::uint32_t>(e[j].g);
          S[2] += k * static_cast<std::uint32_t>(e[j].b);
          S[3] += k * static_cast<std::uint32_t>(e[j].a);
        }
      }
      out[static_cast<std::size_t>(y) * width + x] = {limit(S[0]), limit(S[1]), limit(S[2]), limit(S[3])};
    }
  }
  ReleaseImage(extended);
  return out;
}
