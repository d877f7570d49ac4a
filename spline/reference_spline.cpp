// The Burt-Adelson multiresolution spline ("A Multiresolution Spline With Application to Image
// Mosaics", 1983), literally: Gaussian and Laplacian pyramids of both bitmaps built with the
// pyramid operations, each band mixed under the mask smoothed to its level, the mixed pyramid
// collapsed with gain 1. Holds all levels of both pyramids at once: about 16/3 Pixel4
// (85 bytes) per pixel.
#include "spline/reference_spline.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "host/win.h"
#include "spline/gaussian_filter.h"
#include "spline/pyramid.h"
#include "spline/pyramid_depth.h"
#include "spline/spline_memory.h"

namespace {

constexpr int kMaxLevels = 8;

// The working images of one call; whatever still exists is released on the way out.
struct Pyramids {
  BMM_Color_64* row = nullptr;
  Pixel4* gm[kMaxLevels] = {};  // main's Gaussian images, later its blended levels B(k)
  Pixel4* go[kMaxLevels] = {};  // other's Gaussian images
  Pixel4* lm[kMaxLevels] = {};  // band images below the top level (the top one is G itself)
  Pixel4* lo[kMaxLevels] = {};
  Pixel4* collapsed = nullptr;

  ~Pyramids() {
    SplineRelease(row);
    for (int k = 0; k < kMaxLevels; ++k) {
      ReleaseImage(gm[k]);
      ReleaseImage(go[k]);
      ReleaseImage(lm[k]);
      ReleaseImage(lo[k]);
    }
    ReleaseImage(collapsed);
  }
};

void Release(Pixel4*& image) {
  ReleaseImage(image);
  image = nullptr;
}

std::int32_t Blend(std::int32_t other, std::int32_t main, std::int32_t t) {
  const std::int64_t s = static_cast<std::int64_t>(other) * t +
                         static_cast<std::int64_t>(main) * (0xffff - t);
  return static_cast<std::int32_t>(s / 0xffff);
}

WORD Limit(std::int32_t v) { return static_cast<WORD>(v <= 0 ? 0 : (v > 0xffff ? 0xffff : v)); }

}  // namespace

int PlainSplineBlend(Bitmap* main, Bitmap* other) {
  // Size.
  int w[kMaxLevels] = {}, h[kMaxLevels] = {};
  w[0] = main->Width();
  h[0] = main->Height();
  if (w[0] < 1 || h[0] < 1) {
    MessageBoxA(nullptr, "Invalid size specified for bitmap.\n", "Dimension Error!", MB_OK);
    return 0;
  }
  const std::size_t pixels = static_cast<std::size_t>(w[0]) * h[0];
  Pyramids p;

  // Read both bitmaps, main without its alpha.
  p.row = static_cast<BMM_Color_64*>(SplineAllocate(sizeof(BMM_Color_64) * w[0]));
  if (p.row == nullptr) {
    MessageBoxA(nullptr, "Unable to create temporary bitmap line for Gaussian filter.\n",
                "Memory Error!", MB_OK);
    return 0;
  }
  p.gm[0] = static_cast<Pixel4*>(SplineAllocate(sizeof(Pixel4) * pixels));
  if (p.gm[0] == nullptr) {
    MessageBoxA(nullptr, "Unable to create temporary bitmap for Gaussian filter.\n",
                "Memory Error!", MB_OK);
    return 0;
  }
  for (int y = 0; y < h[0]; ++y) {
    main->GetPixels(0, y, w[0], p.row);
    for (int x = 0; x < w[0]; ++x) {
      const BMM_Color_64& c = p.row[x];
      p.gm[0][static_cast<std::size_t>(y) * w[0] + x] = {c.r, c.g, c.b, 0};
    }
  }
  p.go[0] = static_cast<Pixel4*>(SplineAllocate(sizeof(Pixel4) * pixels));
  if (p.go[0] == nullptr) {
    MessageBoxA(nullptr, "Unable to create temporary bitmap for temporary buffer.\n",
                "Memory Error!", MB_OK);
    return 0;
  }
  for (int y = 0; y < h[0]; ++y) {
    other->GetPixels(0, y, w[0], p.row);
    for (int x = 0; x < w[0]; ++x) {
      const BMM_Color_64& c = p.row[x];
      p.go[0][static_cast<std::size_t>(y) * w[0] + x] = {c.r, c.g, c.b, c.a};
    }
  }

  // Build the pyramids; the top level keeps its Gaussian image as its band image.
  int N = 0;
  for (int k = 0;; ++k) {
    if (w[k] % 2 != 0 || h[k] % 2 != 0) {
      N = k;
      break;
    }
    for (auto [g, l] : {std::pair{p.gm, p.lm}, std::pair{p.go, p.lo}}) {
      g[k + 1] = ReduceImage(g[k], w[k], h[k]);
      if (g[k + 1] == nullptr) return 0;
      Pixel4* x = ExpandImage(g[k + 1], w[k] / 2, h[k] / 2);
      if (x == nullptr) return 0;
      l[k] = SubtractImages(g[k], x, w[k], h[k]);
      ReleaseImage(x);
      if (l[k] == nullptr) return 0;
    }
    w[k + 1] = w[k] / 2;
    h[k + 1] = h[k] / 2;
    if (w[k + 1] <= 1 || h[k + 1] <= 1) {
      N = k + 1;
      break;
    }
    if (k + 1 == 7) {
      N = 7;
      break;
    }
  }
  auto bandMain = [&](int k) { return k == N ? p.gm[k] : p.lm[k]; };
  auto bandOther = [&](int k) { return k == N ? p.go[k] : p.lo[k]; };

  // Blend every level under other's smoothed alpha; B(k) replaces main's G(k).
  for (int k = 0; k <= N; ++k) {
    const Pixel4* lm = bandMain(k);
    const Pixel4* lo = bandOther(k);
    const Pixel4* mask = p.go[k];
    Pixel4* b = p.gm[k];
    const std::size_t n = static_cast<std::size_t>(w[k]) * h[k];
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t t = mask[i].a;
      b[i] = {Blend(lo[i].r, lm[i].r, t), Blend(lo[i].g, lm[i].g, t), Blend(lo[i].b, lm[i].b, t),
              0xffff};
    }
    Release(p.go[k]);
    Release(p.lo[k]);
    Release(p.lm[k]);
  }

  // Collapse with gain 1.
  p.collapsed = p.gm[N];
  p.gm[N] = nullptr;
  for (int k = N - 1; k >= 0; --k) {
    Pixel4* x = ExpandImage(p.collapsed, w[k + 1], h[k + 1]);
    if (x == nullptr) return 0;
    ScaleImage(x, w[k], h[k], 1);
    Pixel4* sum = AddImages(p.gm[k], x, w[k], h[k]);
    ReleaseImage(x);
    if (sum == nullptr) return 0;
    Release(p.collapsed);
    Release(p.gm[k]);
    p.collapsed = sum;
  }

  // Write back, limited to 16 bits.
  for (int y = 0; y < h[0]; ++y) {
    const Pixel4* c = p.collapsed + static_cast<std::size_t>(y) * w[0];
    for (int x = 0; x < w[0]; ++x)
      p.row[x] = {Limit(c[x].r), Limit(c[x].g), Limit(c[x].b), Limit(c[x].a)};
    main->PutPixels(0, y, w[0], p.row);
  }
  return 1;
}
