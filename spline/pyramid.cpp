// Reduce, expand, subtract, add and scale for the Laplacian pyramids of the spline, written
// plainly as the reference for the fused fast kernels. Each allocating operation releases what
// it allocated when it fails and tells the user itself.
#include "spline/pyramid.h"

#include <cstddef>
#include <cstdint>

#include "host/win.h"
#include "spline/spline_memory.h"

namespace {

// Does the arithmetic of pyramid building and collapse; apart from scaling, which works in place,
// each step returns a new image that the caller must release with ReleaseImage. Reduction filters
// and then samples, while expansion replicates and then filters. Subtraction and addition share
// one per-channel loop, and adding back what was subtracted restores the first image exactly, even
// where a channel wraps.
Pixel4* NewImage(std::size_t pixels) {
  return static_cast<Pixel4*>(SplineAllocate(pixels * sizeof(Pixel4)));
}

void MemoryError(const char* text) { MessageBoxA(nullptr, text, "Memory Error!", MB_OK); }

// Arithmetic is done unsigned because signed overflow is undefined; this turns the bits back into
// a signed value, so 0xffffffff becomes -1.
std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

template <typename Op>
Pixel4* Combine(const Pixel4* a, const Pixel4* b, int width, int height, const char* failure,
                Op op) {
  // The cast comes before the multiplication, so the product is formed in std::size_t and not in
  // int.
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  Pixel4* out = NewImage(pixels);
  if (out == nullptr) {
    MemoryError(failure);
    return nullptr;
  }
  for (std::size_t i = 0; i < pixels; ++i)
    out[i] = {op(a[i].r, b[i].r), op(a[i].g, b[i].g), op(a[i].b, b[i].b), op(a[i].a, b[i].a)};
  return out;
}

}  // namespace

Pixel4* ReduceImage(const Pixel4* image, int width, int height) {
  // On null the filter has already shown its own message, so a second box here would report one
  // failure twice.
  Pixel4* filtered = GaussianFilter(image, GaussianKernel, width, height);
  if (filtered == nullptr) return nullptr;
  const int w = width / 2, h = height / 2;
  Pixel4* out = NewImage(static_cast<std::size_t>(w) * h);
  if (out == nullptr) {
    ReleaseImage(filtered);
    MemoryError("Unable to create temporary bitmap for reduction.\n");
    return nullptr;
  }
  // For width 6, output pixel (2, 1) at index 1 * 3 + 2 = 5 takes filtered pixel (4, 2) at index 2
  // * 6 + 4 = 16.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      out[static_cast<std::size_t>(j) * w + i] =
          filtered[static_cast<std::size_t>(2 * j) * width + 2 * i];
  ReleaseImage(filtered);
  return out;
}

Pixel4* ExpandImage(const Pixel4* image, int width, int height) {
  const int w = 2 * width, h = 2 * height;
  Pixel4* doubled = NewImage(static_cast<std::size_t>(w) * h);
  if (doubled == nullptr) {
    MemoryError("Unable to create temporary bitmap for expansion.\n");
    return nullptr;
  }
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const Pixel4 p = image[static_cast<std::size_t>(j) * width + i];
      // For width 2, source pixel (1, 0) fills columns 2 and 3 of rows 0 and 1, which are indexes
      // 2, 3, 6 and 7.
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          doubled[static_cast<std::size_t>(2 * j + dy) * w + (2 * i + dx)] = p;
    }
  Pixel4* filtered = GaussianFilter(doubled, GaussianKernel, w, h);
  // Released before the result is looked at, so success and a failed filter share one path; a null
  // result passes straight on.
  ReleaseImage(doubled);
  return filtered;
}

Pixel4* SubtractImages(const Pixel4* a, const Pixel4* b, int width, int height) {
  return Combine(a, b, width, height, "Unable to create temporary bitmap for subtraction.\n",
                 [](std::int32_t p, std::int32_t q) {
                   return Wrap(static_cast<std::uint32_t>(p) - static_cast<std::uint32_t>(q));
                 });
}

Pixel4* AddImages(const Pixel4* a, const Pixel4* b, int width, int height) {
  return Combine(a, b, width, height, "Unable to create temporary bitmap for addition.\n",
                 [](std::int32_t p, std::int32_t q) {
                   return Wrap(static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(q));
                 });
}

void ScaleImage(Pixel4* image, int width, int height, std::int32_t factor) {
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  // A negative factor works too: the low 32 bits of the product are the same signed or unsigned,
  // so 5 times -3 still gives -15.
  const auto f = static_cast<std::uint32_t>(factor);
  for (std::size_t i = 0; i < pixels; ++i) {
    Pixel4& p = image[i];
    p = {Wrap(static_cast<std::uint32_t>(p.r) * f), Wrap(static_cast<std::uint32_t>(p.g) * f),
         Wrap(static_cast<std::uint32_t>(p.b) * f), Wrap(static_cast<std::uint32_t>(p.a) * f)};
  }
}
