// The accuracy check of a layout made from photos: the target's faces rasterised in layout
// space at texel centres, each texel's surface points tested against every camera's depth
// map, and the image compared with the texture where a camera saw the surface.
#include "standalone/cameras/render/layout_compare.h"

#include <algorithm>
#include <cmath>

#include "extras/cameras/camera_model.h"

namespace standalone {
namespace {

// Whether camera k sees X; *where receives its photo position.
bool SeenBy(std::size_t k, const double X[3], const std::vector<PhotoCameraSpec>& cameras,
            const std::vector<RenderedPhoto>& depths, CameraPoint* where) {
  // Writing through the reference can change *where even when the answer is false, so its value
  // counts only after true.
  CameraPoint& p = *where;
  // Written as a negated comparison so that a depth that is not a number is rejected too.
  if (!ProjectWorldPoint(cameras[k].intrinsics, cameras[k].pose, X, &p) || !(p.depth > 0)) return false;
  const RenderedPhoto& d = depths[k];
  // The bounds come before the conversion to an index, which would be undefined for a negative
  // position.
  if (!(p.x >= 0 && p.y >= 0 && p.x < d.width && p.y < d.height)) return false;
  const float surface = d.depth[static_cast<std::size_t>(p.y) * d.width + static_cast<std::size_t>(p.x)];
  // The map holds one depth for a whole pixel, so on a slanted face the point can lie slightly
  // behind it. The 1 % margin keeps a surface from hiding itself: with 2.00 in the map, depths up
  // to 2.02 pass.
  return p.depth <= surface * 1.01;
}

// The photo's colour at continuous position (x, y): bilinear between pixel centres, clamped
// at the border.
BMM_Color_64 SamplePhoto(const ImageData& photo, double x, double y) {
  // Pixel centres lie at half positions: x = 2.5 gives 2.0, exactly pixel 2, while x = 3.0 gives
  // 2.5, an even mix of pixels 2 and 3.
  const double fx = std::clamp(x - 0.5, 0.0, photo.width - 1.0), fy = std::clamp(y - 0.5, 0.0, photo.height - 1.0);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, photo.width - 1), y1 = std::min(y0 + 1, photo.height - 1);
  const double ax = fx - x0, ay = fy - y0;
  const auto at = [&](int px, int py) { return photo.pixels[static_cast<std::size_t>(py) * photo.width + px]; };
  const BMM_Color_64 a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
  const auto mix = [&](WORD pa, WORD pb, WORD pc, WORD pd) {
    const double top = pa + (pb - pa) * ax, bottom = pc + (pd - pc) * ax;
    return static_cast<WORD>(std::lround(top + (bottom - top) * ay));
  };
  // The result is opaque whatever the photo's alpha; UsableSample is what checks that.
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), 0xFFFF};
}

// Whether the bilinear sample at (x, y) touches only usable pixels (alpha at least half).
bool UsableSample(const ImageData& photo, double x, double y) {
  // The same arithmetic as in SamplePhoto, so that the pixels tested are the ones blended. A
  // neighbour with zero weight is tested as well.
  const double fx = std::clamp(x - 0.5, 0.0, photo.width - 1.0), fy = std::clamp(y - 0.5, 0.0, photo.height - 1.0);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  for (int py : {y0, std::min(y0 + 1, photo.height - 1)})
    for (int px : {x0, std::min(x0 + 1, photo.width - 1)})
      if (photo.pixels[static_cast<std::size_t>(py) * photo.width + px].a < 0x8000) return false;
  return true;
}

// The squarest view of X on a face of unit normal n: the camera that sees it with the largest
// |cos| between n and the direction to the camera (with photos: whose bilinear sample there
// touches only usable pixels); -1 when none sees it.
int BestAngle(const double X[3], const double n[3], const std::vector<PhotoCameraSpec>& cameras,
              const std::vector<RenderedPhoto>& depths, const std::vector<ImageData>* photos, CameraPoint* where) {
  int best = -1;
  // Below any possible |cos|, so the first camera that qualifies is accepted; after that only a
  // strictly larger value wins, and ties stay with the lower index.
  double bestCos = -1;
  for (std::size_t k = 0; k < cameras.size(); ++k) {
    CameraPoint p;
    if (!SeenBy(k, X, cameras, depths, &p)) continue;
    if (photos && !UsableSample((*photos)[k], p.x, p.y)) continue;
    double C[3];
    CameraCentre(cameras[k].pose, C);
    const double v[3] = {C[0] - X[0], C[1] - X[1], C[2] - X[2]};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // All rays of an orthographic camera are parallel, so its viewing direction, the third row of
    // R, replaces the direction to its centre. The absolute value treats both sides of a face
    // alike.
    const double cosine = cameras[k].intrinsics.model == CameraModel::Orthographic
                              ? std::fabs(cameras[k].pose.R[6] * n[0] + cameras[k].pose.R[7] * n[1] + cameras[k].pose.R[8] * n[2])
                              : std::fabs((v[0] * n[0] + v[1] * n[1] + v[2] * n[2]) / length);
    if (cosine > bestCos) {
      bestCos = cosine;
      best = static_cast<int>(k);
      *where = p;
    }
  }
  return best;
}

}  // namespace

// Works in two passes: the faces first fill the per-texel state, true colour and best-angle
// colour, then the texels are summed into the figures. Labels and photos may be null, which leaves
// out the figures based on them; photos, like depths, are indexed by camera.
LayoutComparison CompareLayout(const RenderScene& scene, const std::vector<PhotoCameraSpec>& cameras,
                               const std::vector<RenderedPhoto>& depths, const ImageData& layout,
                               const ImageData* labels, const std::vector<ImageData>* photos) {
  const int W = layout.width, H = layout.height;
  // Per texel: 0 not covered, 1 covered, 2 seen; and the true colour of the seeing face.
  std::vector<unsigned char> state(static_cast<std::size_t>(W) * H, 0);
  std::vector<BMM_Color_64> truth(state.size()), baseline(photos ? state.size() : 0);
  for (const SceneTriangle& t : scene.triangles) {
    if (!t.fromTarget) continue;
    // Row 0 of the image is v = 1, hence the flip.
    const double ua = t.uv[0][0] * W, va = (1 - t.uv[0][1]) * H, ub = t.uv[1][0] * W, vb = (1 - t.uv[1][1]) * H,
                 uc = t.uv[2][0] * W, vc = (1 - t.uv[2][1]) * H;
    // Twice the signed area. The sign is kept because it cancels in the weights below, so mirrored
    // UV triangles work too.
    const double area = (ub - ua) * (vc - va) - (uc - ua) * (vb - va);
    if (!(std::fabs(area) > 0)) continue;
    double normal[3];
    {
      const double e1[3] = {t.p[1][0] - t.p[0][0], t.p[1][1] - t.p[0][1], t.p[1][2] - t.p[0][2]};
      const double e2[3] = {t.p[2][0] - t.p[0][0], t.p[2][1] - t.p[0][1], t.p[2][2] - t.p[0][2]};
      normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
      normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
      normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
      const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
      // A face without area in space has no normal to measure an angle against.
      if (!(length > 0)) continue;
      for (double& c : normal) c /= length;
    }
    // The bounding box is clipped to the image, so parts of a face with UVs outside 0 to 1 are
    // dropped, not wrapped around.
    const int i0 = std::max(0, static_cast<int>(std::floor(std::min({ua, ub, uc}))));
    const int i1 = std::min(W - 1, static_cast<int>(std::ceil(std::max({ua, ub, uc}))));
    const int j0 = std::max(0, static_cast<int>(std::floor(std::min({va, vb, vc}))));
    const int j1 = std::min(H - 1, static_cast<int>(std::ceil(std::max({va, vb, vc}))));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const double x = i + 0.5, y = j + 0.5;
        // Barycentric weights of the texel's centre: at the first corner the numerator equals the
        // area and w0 is 1.
        const double w0 = ((ub - x) * (vc - y) - (uc - x) * (vb - y)) / area;
        const double w1 = ((uc - x) * (va - y) - (ua - x) * (vc - y)) / area;
        const double w2 = 1 - w0 - w1;
        // The small tolerance keeps a centre lying on a shared edge from being lost to both faces
        // through rounding.
        if (w0 < -1e-9 || w1 < -1e-9 || w2 < -1e-9) continue;
        const std::size_t at = static_cast<std::size_t>(j) * W + i;
        // The first face that is seen keeps the texel. One that is merely covered stays open to a
        // later face overlapping it.
        if (state[at] == 2) continue;
        state[at] = 1;
        double X[3];
        // The layout maps linearly onto a flat triangle, so the same weights give the point in
        // space.
        for (int a = 0; a < 3; ++a) X[a] = w0 * t.p[0][a] + w1 * t.p[1][a] + w2 * t.p[2][a];
        CameraPoint where;
        const int best = BestAngle(X, normal, cameras, depths, photos, &where);
        if (best < 0) continue;
        state[at] = 2;
        if (photos) baseline[at] = SamplePhoto((*photos)[static_cast<std::size_t>(best)], where.x, where.y);
        MemoryBitmap* image = t.texture >= 0 ? scene.textures[static_cast<std::size_t>(t.texture)] : nullptr;
        // Turns the texel's centre back into UV, undoing the flip of v.
        truth[at] = SampleTexture(image, x / W, 1 - y / H);
      }
  }
  LayoutComparison out;
  double squares = 0, gotGot = 0, gotWant = 0, wantWant = 0, baselineSquares = 0;
  long long baselineCount = 0;
  for (std::size_t at = 0; at < state.size(); ++at) {
    if (state[at] == 0) continue;
    ++out.covered;
    if (state[at] != 2) continue;
    ++out.seen;
    if (photos) {
      // The baseline covers every seen texel, while the layout's own error takes in just those it
      // filled, so gaps in the layout make the two rest on different texels.
      ++baselineCount;
      // Dividing by 257 brings 16-bit values to the range 0 to 255, since 65535 / 257 is 255.
      for (const auto& [g, w] : {std::pair<WORD, WORD>{baseline[at].r, truth[at].r}, {baseline[at].g, truth[at].g},
                                 {baseline[at].b, truth[at].b}})
        baselineSquares += ((g - w) / 257.0) * ((g - w) / 257.0);
    }
    const BMM_Color_64& got = layout.pixels[at];
    // Alpha 0 means the layout left this texel empty; it counts as seen but not as filled and adds
    // no error.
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
  // 99 stands in for the infinite result of a zero error, and also appears when no texel was
  // filled. A mean squared error of 1 gives about 48.1 dB.
  out.psnr = out.mse > 0 ? 10 * std::log10(255.0 * 255.0 / out.mse) : 99;
  if (gotGot > 0) {
    // Σ(s·g − w)² is least at s = Σg·w / Σg², where it is Σw² − s·Σg·w.
    out.exposure = gotWant / gotGot;
    // A layout at exactly half the texture's brightness gets exposure 2 and no remaining error.
    // The max catches a tiny negative remainder from rounding.
    const double fitted = std::max(0.0, wantWant - out.exposure * gotWant) / (3.0 * static_cast<double>(out.filled));
    out.psnrExposureFitted = fitted > 0 ? 10 * std::log10(255.0 * 255.0 / fitted) : 99;
  }
  if (baselineCount) {
    const double mse = baselineSquares / (3.0 * static_cast<double>(baselineCount));
    out.psnrBestAngle = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
  }
  if (labels && labels->width == W && labels->height == H) {
    const auto step = [](const BMM_Color_64& p, const BMM_Color_64& q) {
      // The mean over the three channels: a difference of 257 in one channel alone is a step of
      // 1/3.
      return (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / (3 * 257.0);
    };
    double texture = 0, image = 0, best = 0;
    for (int j = 0; j < H; ++j)
      for (int i = 0; i < W; ++i) {
        const std::size_t a = static_cast<std::size_t>(j) * W + i;
        // Looking only right and down visits each pair of neighbours once; at the last column or
        // row b equals a and is skipped.
        for (const std::size_t b : {i + 1 < W ? a + 1 : a, j + 1 < H ? a + W : a}) {
          if (b == a || state[a] != 2 || state[b] != 2) continue;
          const BMM_Color_64 &la = labels->pixels[a], &lb = labels->pixels[b];
          // A seam is where two labelled neighbours have different label colours. An alpha of 0
          // marks a texel without a label.
          if (la.a == 0 || lb.a == 0 || (la.r == lb.r && la.g == lb.g && la.b == lb.b)) continue;
          ++out.seamPairs;
          // The three sums use the same pairs, so the texture's own step shows how much of the
          // image's step belongs to the surface.
          texture += step(truth[a], truth[b]);
          image += step(layout.pixels[a], layout.pixels[b]);
          if (photos) best += step(baseline[a], baseline[b]);
        }
      }
    // Without seam pairs the averages would be 0 / 0.
    if (out.seamPairs) {
      out.seamStepTexture = texture / static_cast<double>(out.seamPairs);
      out.seamStepImage = image / static_cast<double>(out.seamPairs);
      out.seamStepBestAngle = best / static_cast<double>(out.seamPairs);
    }
  }
  return out;
}

}  // namespace standalone
