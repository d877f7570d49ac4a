// Depth rasterisation of world triangles seen through one camera: each triangle is taken to
// camera space, clipped to the near plane (pinhole), projected into the ideal image and filled
// at pixel centres with its depth, interpolated as 1 / z across the image for a pinhole camera
// (z itself for an orthographic one), keeping the nearest.
#include "extras/cameras/depth_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "extras/cameras/camera_model.h"

namespace {

bool HasLens(const CameraIntrinsics& k) { return k.k1 != 0 || k.k2 != 0 || k.p1 != 0 || k.p2 != 0; }

double FocalY(const CameraIntrinsics& k) {
  return k.model == CameraModel::Pinhole || k.model == CameraModel::OpenCV ? k.fy : k.fx;
}

struct ScreenVertex {
  double x, y, key;  // key: 1 / z (pinhole) or z (orthographic), linear across the image
};

// The pixels whose centres a triangle's box covers, within the map: false when there are
// none or the triangle has no area. Pixel (i, j) has its centre at map position
// (i + 0.5, j + 0.5).
struct PixelBox {
  int i0, i1, j0, j1;
};

bool PixelBoxOf(const ScreenVertex v[3], int width, int height, double* area, PixelBox* box) {
  *area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
  if (!(std::fabs(*area) > 1e-12)) return false;
  const double minX = std::min({v[0].x, v[1].x, v[2].x}), maxX = std::max({v[0].x, v[1].x, v[2].x});
  const double minY = std::min({v[0].y, v[1].y, v[2].y}), maxY = std::max({v[0].y, v[1].y, v[2].y});
  box->i0 = static_cast<int>(std::max(0.0, std::ceil(minX - 0.5)));
  box->i1 = static_cast<int>(std::min(width - 1.0, std::floor(maxX - 0.5)));
  box->j0 = static_cast<int>(std::max(0.0, std::ceil(minY - 0.5)));
  box->j1 = static_cast<int>(std::min(height - 1.0, std::floor(maxY - 0.5)));
  return box->i0 <= box->i1 && box->j0 <= box->j1;
}

void FillTriangle(const ScreenVertex v[3], bool pinhole, DepthMap* map) {
  double area = 0;
  PixelBox box;
  if (!PixelBoxOf(v, map->width, map->height, &area, &box)) return;
  const double inverse = 1.0 / area;
  const double dx1 = v[1].x - v[0].x, dy1 = v[1].y - v[0].y, dx2 = v[2].x - v[0].x, dy2 = v[2].y - v[0].y;
  for (int j = box.j0; j <= box.j1; ++j) {
    const double py = j + 0.5 - v[0].y;
    // The box of stored pixels holds every triangle's pixel box.
    float* row = map->depth.data() + static_cast<std::size_t>(j - map->cropY) * map->cropWidth - map->cropX;
    for (int i = box.i0; i <= box.i1; ++i) {
      const double px = i + 0.5 - v[0].x;
      const double b1 = (px * dy2 - py * dx2) * inverse, b2 = (dx1 * py - dy1 * px) * inverse;
      if (b1 < 0 || b2 < 0 || b1 + b2 > 1) continue;
      const double key = v[0].key + b1 * (v[1].key - v[0].key) + b2 * (v[2].key - v[0].key);
      const double z = pinhole ? 1.0 / key : key;
      if (z < row[i]) row[i] = static_cast<float>(z);
    }
  }
}

}  // namespace

bool DepthMap::At(double x, double y, float* z) const {
  const double mx = std::floor(x - originX), my = std::floor(y - originY);
  if (!(mx >= 0 && my >= 0 && mx < width && my < height)) return false;
  *z = Pixel(static_cast<int>(mx), static_cast<int>(my));
  return true;
}

bool IdealImagePosition(const CameraIntrinsics& k, const double c[3], double* x, double* y) {
  if (k.model == CameraModel::Orthographic) {
    if (!(k.orthoWidth > 0) || !(k.orthoHeight > 0)) return false;
    *x = k.cx + c[0] * (k.width / k.orthoWidth);
    *y = k.cy + c[1] * (k.height / k.orthoHeight);
    return std::isfinite(*x) && std::isfinite(*y);
  }
  if (!(c[2] > 0)) return false;
  *x = k.fx * (c[0] / c[2]) + k.cx;
  *y = FocalY(k) * (c[1] / c[2]) + k.cy;
  return std::isfinite(*x) && std::isfinite(*y);
}

namespace {

// Calls visit(corners) for every screen triangle of the occluders as the camera sees them:
// each triangle in camera space, clipped to z >= nearZ (pinhole only; a clipped triangle
// becomes two), its corners at map positions with their depth keys.
template <typename Visit>
void ForEachScreenTriangle(const CameraIntrinsics& k, const CameraPose& pose, const WorldTriangles* occluders,
                           int count, const DepthMap& map, Visit&& visit) {
  const bool pinhole = k.model != CameraModel::Orthographic;
  // The near plane: far enough in front that 1 / z stays well conditioned.
  double centre[3];
  CameraCentre(pose, centre);
  const double nearZ = 1e-6 * (1.0 + std::fabs(centre[0]) + std::fabs(centre[1]) + std::fabs(centre[2]));
  for (int o = 0; o < count; ++o) {
    const WorldTriangles& w = occluders[o];
    for (int f = 0; f < w.faceCount; ++f) {
      double c[3][3];
      bool ok = true;
      for (int i = 0; i < 3 && ok; ++i) {
        const int v = w.faces[3 * f + i];
        if (v < 0 || v >= w.vertexCount) {
          ok = false;
          break;
        }
        const double X[3] = {w.positions[3 * v], w.positions[3 * v + 1], w.positions[3 * v + 2]};
        WorldToCamera(pose, X, c[i]);
      }
      if (!ok) continue;
      // Clip the polygon to z >= nearZ (pinhole only): at most four corners.
      double poly[4][3];
      int n = 0;
      for (int i = 0; i < 3; ++i) {
        const double* a = c[i];
        const double* b = c[(i + 1) % 3];
        const bool aIn = !pinhole || a[2] >= nearZ, bIn = !pinhole || b[2] >= nearZ;
        if (aIn) std::copy(a, a + 3, poly[n++]);
        if (aIn != bIn) {
          const double s = (nearZ - a[2]) / (b[2] - a[2]);
          for (int d = 0; d < 3; ++d) poly[n][d] = a[d] + s * (b[d] - a[d]);
          poly[n++][2] = nearZ;
        }
      }
      if (n < 3) continue;
      ScreenVertex sv[4];
      for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        if (!IdealImagePosition(k, poly[i], &x, &y)) {
          ok = false;
          break;
        }
        sv[i] = {x - map.originX, y - map.originY, pinhole ? 1.0 / poly[i][2] : poly[i][2]};
      }
      if (!ok) continue;
      visit(static_cast<const ScreenVertex*>(sv));
      if (n == 4) {
        const ScreenVertex second[3] = {sv[0], sv[2], sv[3]};
        visit(static_cast<const ScreenVertex*>(second));
      }
    }
  }
}

}  // namespace

bool RenderDepthMap(const CameraIntrinsics& k, const CameraPose& pose, const WorldTriangles* occluders,
                    int count, DepthMap* out) {
  *out = {};
  const int marginX = HasLens(k) ? k.width / 8 : 0, marginY = HasLens(k) ? k.height / 8 : 0;
  const bool pinhole = k.model != CameraModel::Orthographic;
  out->width = std::max(0, k.width + 2 * marginX);
  out->height = std::max(0, k.height + 2 * marginY);
  out->originX = -marginX;
  out->originY = -marginY;
  // First the box of pixels the triangles reach, then the triangles drawn into it.
  PixelBox reach{out->width, -1, out->height, -1};
  ForEachScreenTriangle(k, pose, occluders, count, *out, [&](const ScreenVertex* v) {
    double area = 0;
    PixelBox box;
    if (!PixelBoxOf(v, out->width, out->height, &area, &box)) return;
    reach = {std::min(reach.i0, box.i0), std::max(reach.i1, box.i1), std::min(reach.j0, box.j0),
             std::max(reach.j1, box.j1)};
  });
  if (reach.i0 > reach.i1 || reach.j0 > reach.j1) return true;  // nothing in view
  out->cropX = reach.i0;
  out->cropY = reach.j0;
  out->cropWidth = reach.i1 - reach.i0 + 1;
  out->cropHeight = reach.j1 - reach.j0 + 1;
  try {
    out->depth.assign(static_cast<std::size_t>(out->cropWidth) * out->cropHeight,
                      std::numeric_limits<float>::infinity());
  } catch (const std::bad_alloc&) {
    *out = {};
    return false;
  }
  ForEachScreenTriangle(k, pose, occluders, count, *out,
                        [&](const ScreenVertex* v) { FillTriangle(v, pinhole, out); });
  return true;
}
