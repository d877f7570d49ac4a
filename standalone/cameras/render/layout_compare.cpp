// The accuracy check of a layout made from photos: the target's faces rasterised in layout
// space at texel centres, each texel's surface points tested against every camera's depth
// map, and the image compared with the texture where a camera saw the surface.
#include "standalone/cameras/render/layout_compare.h"

#include <algorithm>
#include <cmath>

#include "extras/cameras/camera_model.h"

namespace standalone {
namespace {

bool Seen(const double X[3], const std::vector<PhotoCameraSpec>& cameras, const std::vector<RenderedPhoto>& depths) {
  for (std::size_t k = 0; k < cameras.size(); ++k) {
    CameraPoint p;
    if (!ProjectWorldPoint(cameras[k].intrinsics, cameras[k].pose, X, &p) || !(p.depth > 0)) continue;
    const RenderedPhoto& d = depths[k];
    if (!(p.x >= 0 && p.y >= 0 && p.x < d.width && p.y < d.height)) continue;
    const float surface = d.depth[static_cast<std::size_t>(p.y) * d.width + static_cast<std::size_t>(p.x)];
    if (p.depth <= surface * 1.01) return true;
  }
  return false;
}

}  // namespace

LayoutComparison CompareLayout(const RenderScene& scene, const std::vector<PhotoCameraSpec>& cameras,
                               const std::vector<RenderedPhoto>& depths, const ImageData& layout,
                               const ImageData* labels) {
  const int W = layout.width, H = layout.height;
  // Per texel: 0 not covered, 1 covered, 2 seen; and the true colour of the seeing face.
  std::vector<unsigned char> state(static_cast<std::size_t>(W) * H, 0);
  std::vector<BMM_Color_64> truth(state.size());
  for (const SceneTriangle& t : scene.triangles) {
    if (!t.fromTarget) continue;
    const double ua = t.uv[0][0] * W, va = (1 - t.uv[0][1]) * H, ub = t.uv[1][0] * W, vb = (1 - t.uv[1][1]) * H,
                 uc = t.uv[2][0] * W, vc = (1 - t.uv[2][1]) * H;
    const double area = (ub - ua) * (vc - va) - (uc - ua) * (vb - va);
    if (!(std::fabs(area) > 0)) continue;
    const int i0 = std::max(0, static_cast<int>(std::floor(std::min({ua, ub, uc}))));
    const int i1 = std::min(W - 1, static_cast<int>(std::ceil(std::max({ua, ub, uc}))));
    const int j0 = std::max(0, static_cast<int>(std::floor(std::min({va, vb, vc}))));
    const int j1 = std::min(H - 1, static_cast<int>(std::ceil(std::max({va, vb, vc}))));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const double x = i + 0.5, y = j + 0.5;
        const double w0 = ((ub - x) * (vc - y) - (uc - x) * (vb - y)) / area;
        const double w1 = ((uc - x) * (va - y) - (ua - x) * (vc - y)) / area;
        const double w2 = 1 - w0 - w1;
        if (w0 < -1e-9 || w1 < -1e-9 || w2 < -1e-9) continue;
        const std::size_t at = static_cast<std::size_t>(j) * W + i;
        if (state[at] == 2) continue;
        state[at] = 1;
        double X[3];
        for (int a = 0; a < 3; ++a) X[a] = w0 * t.p[0][a] + w1 * t.p[1][a] + w2 * t.p[2][a];
        if (!Seen(X, cameras, depths)) continue;
        state[at] = 2;
        MemoryBitmap* image = t.texture >= 0 ? scene.textures[static_cast<std::size_t>(t.texture)] : nullptr;
        truth[at] = SampleTexture(image, x / W, 1 - y / H);
      }
  }
  LayoutComparison out;
  double squares = 0, gotGot = 0, gotWant = 0, wantWant = 0;
  for (std::size_t at = 0; at < state.size(); ++at) {
    if (state[at] == 0) continue;
    ++out.covered;
    if (state[at] != 2) continue;
    ++out.seen;
    const BMM_Color_64& got = layout.pixels[at];
    if (got.a == 0) continue;
    ++out.filled;
    const BMM_Color_64& want = truth[at];
    for (const auto& [g, w] : {std::pair<WORD, WORD>{got.r, want.r}, {got.g, want.g}, {got.b, want.b}}) {
      const double d = (g - w) / 257.0;
      squares += d * d;
      gotGot += (g / 257.0) * (g / 257.0);
      gotWant += (g / 257.0) * (w / 257.0);
      wantWant += (w / 257.0) * (w / 257.0);
    }
  }
  out.mse = out.filled ? squares / (3.0 * static_cast<double>(out.filled)) : 0;
  out.psnr = out.mse > 0 ? 10 * std::log10(255.0 * 255.0 / out.mse) : 99;
  if (gotGot > 0) {
    // Σ(s·g − w)² is least at s = Σg·w / Σg², where it is Σw² − s·Σg·w.
    out.exposure = gotWant / gotGot;
    const double fitted = std::max(0.0, wantWant - out.exposure * gotWant) / (3.0 * static_cast<double>(out.filled));
    out.psnrExposureFitted = fitted > 0 ? 10 * std::log10(255.0 * 255.0 / fitted) : 99;
  }
  if (labels && labels->width == W && labels->height == H) {
    const auto step = [](const BMM_Color_64& p, const BMM_Color_64& q) {
      return (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / (3 * 257.0);
    };
    double texture = 0, image = 0;
    for (int j = 0; j < H; ++j)
      for (int i = 0; i < W; ++i) {
        const std::size_t a = static_cast<std::size_t>(j) * W + i;
        for (const std::size_t b : {i + 1 < W ? a + 1 : a, j + 1 < H ? a + W : a}) {
          if (b == a || state[a] != 2 || state[b] != 2) continue;
          const BMM_Color_64 &la = labels->pixels[a], &lb = labels->pixels[b];
          if (la.a == 0 || lb.a == 0 || (la.r == lb.r && la.g == lb.g && la.b == lb.b)) continue;
          ++out.seamPairs;
          texture += step(truth[a], truth[b]);
          image += step(layout.pixels[a], layout.pixels[b]);
        }
      }
    if (out.seamPairs) {
      out.seamStepTexture = texture / static_cast<double>(out.seamPairs);
      out.seamStepImage = image / static_cast<double>(out.seamPairs);
    }
  }
  return out;
}

}  // namespace standalone
