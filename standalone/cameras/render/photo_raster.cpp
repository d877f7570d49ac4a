// The test renderer's camera: a z-buffer over the photo's pixel centres, rasterised in the
// camera's image plane without distortion (where triangles stay triangles): the normalised
// coordinates (x/z, y/z) for a pinhole camera, camera x and y for an orthographic one. Each
// pixel centre is taken into that plane once (distortion undone), and the samples are put
// into a grid of plane cells about a pixel wide, so a triangle tests only the samples of the
// cells its bounds touch; without distortion each cell holds exactly one sample and this is
// an ordinary rasteriser. Perspective-correct interpolation: 1/z and uv/z are linear in the
// plane. Triangles are clipped at a near plane just in front of the camera.
#include "standalone/cameras/render/photo_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "extras/cameras/camera_model.h"

namespace standalone {
namespace {

struct Samples {
  std::vector<double> a, b;  // plane position per pixel (valid only where ok)
  std::vector<unsigned char> ok;
  double lo[2] = {0, 0}, cell[2] = {1, 1};
  int cols = 0, rows = 0;
  std::vector<int> start, index;  // per cell: its samples are index[start[c] .. start[c + 1])
};

void PlaceSamples(const CameraIntrinsics& k, Samples* s) {
  const int w = k.width, h = k.height;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  s->a.assign(n, 0);
  s->b.assign(n, 0);
  s->ok.assign(n, 0);
  const bool ortho = k.model == CameraModel::Orthographic;
  const bool oneFocal = k.model == CameraModel::SimplePinhole || k.model == CameraModel::SimpleRadial ||
                        k.model == CameraModel::Radial;
  const double fy = oneFocal ? k.fx : k.fy;
  double lo[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  double hi[2] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      double a = 0, b = 0;
      if (ortho) {
        a = (x + 0.5 - k.cx) * k.orthoWidth / w;
        b = (y + 0.5 - k.cy) * k.orthoHeight / h;
      } else if (!UndistortNormalised(k, (x + 0.5 - k.cx) / k.fx, (y + 0.5 - k.cy) / fy, &a, &b)) {
        continue;
      }
      s->a[i] = a;
      s->b[i] = b;
      s->ok[i] = 1;
      lo[0] = std::min(lo[0], a);
      lo[1] = std::min(lo[1], b);
      hi[0] = std::max(hi[0], a);
      hi[1] = std::max(hi[1], b);
    }
  if (lo[0] > hi[0]) return;  // no sample at all
  s->cell[0] = ortho ? k.orthoWidth / w : 1 / k.fx;
  s->cell[1] = ortho ? k.orthoHeight / h : 1 / fy;
  // A strong lens spreads the samples: the grid is kept to a few times the pixel count.
  while ((hi[0] - lo[0]) / s->cell[0] * (hi[1] - lo[1]) / s->cell[1] > 4.0 * static_cast<double>(n) + 16) {
    s->cell[0] *= 2;
    s->cell[1] *= 2;
  }
  s->lo[0] = lo[0];
  s->lo[1] = lo[1];
  s->cols = static_cast<int>((hi[0] - lo[0]) / s->cell[0]) + 1;
  s->rows = static_cast<int>((hi[1] - lo[1]) / s->cell[1]) + 1;
  std::vector<int> cellOf(n, -1);
  s->start.assign(static_cast<std::size_t>(s->cols) * s->rows + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!s->ok[i]) continue;
    const int cx = std::min(s->cols - 1, static_cast<int>((s->a[i] - lo[0]) / s->cell[0]));
    const int cy = std::min(s->rows - 1, static_cast<int>((s->b[i] - lo[1]) / s->cell[1]));
    cellOf[i] = cy * s->cols + cx;
    ++s->start[static_cast<std::size_t>(cellOf[i]) + 1];
  }
  for (std::size_t c = 1; c < s->start.size(); ++c) s->start[c] += s->start[c - 1];
  s->index.assign(static_cast<std::size_t>(s->start.back()), 0);
  std::vector<int> fill(s->start.begin(), s->start.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    if (cellOf[i] >= 0) s->index[static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[i])]++)] = static_cast<int>(i);
}

// A corner in camera space with its layout coordinates.
struct Corner {
  double c[3];
  double uv[2];
};

// The polygon's part in front of z = near (Sutherland–Hodgman against one plane).
int ClipNear(const Corner in[3], double near, Corner out[4]) {
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    const Corner& p = in[i];
    const Corner& q = in[(i + 1) % 3];
    const bool pIn = p.c[2] >= near, qIn = q.c[2] >= near;
    if (pIn) out[n++] = p;
    if (pIn != qIn) {
      const double s = (near - p.c[2]) / (q.c[2] - p.c[2]);
      Corner m;
      for (int j = 0; j < 3; ++j) m.c[j] = p.c[j] + (q.c[j] - p.c[j]) * s;
      for (int j = 0; j < 2; ++j) m.uv[j] = p.uv[j] + (q.uv[j] - p.uv[j]) * s;
      m.c[2] = near;
      out[n++] = m;
    }
  }
  return n;
}

struct Hits {
  std::vector<float> depth;
  std::vector<float> u, v;
  std::vector<int> texture;
};

// One triangle of plane corners: (a, b), the interpolated quantity q0 = 1/z (or z), and
// q1, q2 = uv/z (or uv).
struct PlaneCorner {
  double a, b, q[3];
};

void Raster(const PlaneCorner p[3], bool perspective, int texture, const Samples& s, Hits* hits) {
  const double area = (p[1].a - p[0].a) * (p[2].b - p[0].b) - (p[2].a - p[0].a) * (p[1].b - p[0].b);
  if (!(std::fabs(area) > 0)) return;
  const double minA = std::min({p[0].a, p[1].a, p[2].a}), maxA = std::max({p[0].a, p[1].a, p[2].a});
  const double minB = std::min({p[0].b, p[1].b, p[2].b}), maxB = std::max({p[0].b, p[1].b, p[2].b});
  const int c0 = std::max(0, static_cast<int>(std::floor((minA - s.lo[0]) / s.cell[0])));
  const int c1 = std::min(s.cols - 1, static_cast<int>(std::floor((maxA - s.lo[0]) / s.cell[0])));
  const int r0 = std::max(0, static_cast<int>(std::floor((minB - s.lo[1]) / s.cell[1])));
  const int r1 = std::min(s.rows - 1, static_cast<int>(std::floor((maxB - s.lo[1]) / s.cell[1])));
  if (c0 > c1 || r0 > r1) return;
  const double inv = 1 / area;
  constexpr double kEdge = -1e-12;  // samples on a shared edge go to both faces; the z-buffer picks
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      const std::size_t cell = static_cast<std::size_t>(r) * s.cols + c;
      for (int k = s.start[cell]; k < s.start[cell + 1]; ++k) {
        const std::size_t i = static_cast<std::size_t>(s.index[static_cast<std::size_t>(k)]);
        const double a = s.a[i], b = s.b[i];
        const double w0 = ((p[1].a - a) * (p[2].b - b) - (p[2].a - a) * (p[1].b - b)) * inv;
        const double w1 = ((p[2].a - a) * (p[0].b - b) - (p[0].a - a) * (p[2].b - b)) * inv;
        const double w2 = 1 - w0 - w1;
        if (w0 < kEdge || w1 < kEdge || w2 < kEdge) continue;
        const double q0 = w0 * p[0].q[0] + w1 * p[1].q[0] + w2 * p[2].q[0];
        const double depth = perspective ? 1 / q0 : q0;
        if (!(depth > 0) || depth >= hits->depth[i]) continue;
        const double scale = perspective ? depth : 1;
        hits->depth[i] = static_cast<float>(depth);
        hits->u[i] = static_cast<float>((w0 * p[0].q[1] + w1 * p[1].q[1] + w2 * p[2].q[1]) * scale);
        hits->v[i] = static_cast<float>((w0 * p[0].q[2] + w1 * p[1].q[2] + w2 * p[2].q[2]) * scale);
        hits->texture[i] = texture;
      }
    }
}

}  // namespace

void RenderPhoto(const RenderScene& scene, const CameraIntrinsics& lens, const CameraPose& pose, double gain,
                 RenderedPhoto* out) {
  Samples samples;
  PlaceSamples(lens, &samples);
  const std::size_t n = static_cast<std::size_t>(lens.width) * static_cast<std::size_t>(lens.height);
  Hits hits;
  hits.depth.assign(n, std::numeric_limits<float>::infinity());
  hits.u.assign(n, 0);
  hits.v.assign(n, 0);
  hits.texture.assign(n, -2);
  const bool perspective = lens.model != CameraModel::Orthographic;
  const double near = std::max(1e-9, 1e-5 * scene.radius);
  for (const SceneTriangle& t : scene.triangles) {
    if (samples.cols == 0) break;
    Corner corners[3];
    for (int c = 0; c < 3; ++c) {
      WorldToCamera(pose, t.p[c], corners[c].c);
      corners[c].uv[0] = t.uv[c][0];
      corners[c].uv[1] = t.uv[c][1];
    }
    Corner clipped[4];
    const int count = ClipNear(corners, near, clipped);
    PlaneCorner plane[4];
    for (int c = 0; c < count; ++c) {
      const Corner& k = clipped[c];
      if (perspective) {
        const double iz = 1 / k.c[2];
        plane[c] = {k.c[0] * iz, k.c[1] * iz, {iz, k.uv[0] * iz, k.uv[1] * iz}};
      } else {
        plane[c] = {k.c[0], k.c[1], {k.c[2], k.uv[0], k.uv[1]}};
      }
    }
    for (int c = 1; c + 1 < count; ++c) {
      const PlaneCorner fan[3] = {plane[0], plane[c], plane[c + 1]};
      Raster(fan, perspective, t.texture, samples, &hits);
    }
  }
  out->width = lens.width;
  out->height = lens.height;
  out->pixels.assign(n, BMM_Color_64{});
  out->depth = hits.depth;
  for (std::size_t i = 0; i < n; ++i) {
    if (hits.texture[i] == -2) continue;
    MemoryBitmap* image = hits.texture[i] >= 0 ? scene.textures[static_cast<std::size_t>(hits.texture[i])] : nullptr;
    BMM_Color_64 c = SampleTexture(image, hits.u[i], hits.v[i]);
    const auto scaled = [gain](WORD v) { return static_cast<WORD>(std::min(65535.0, std::round(v * gain))); };
    out->pixels[i] = {scaled(c.r), scaled(c.g), scaled(c.b), 0xFFFF};
  }
}

}  // namespace standalone
