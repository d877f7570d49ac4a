// The visibility test and the view quality of one camera for one surface point.
//
// The depth test compares the point's depth with the depth map at the four pixels of its
// bilinear footprint: a point just beside an occluder's edge, whose sample would mix in the
// occluder's colour, counts as hidden, and so does a point at its own surface's silhouette,
// whose sample would mix in what lies behind (photos of real scenes have no alpha to tell). The tolerance
// covers the depth a surface changes over one pixel at its viewing angle (the map holds depths at pixel
// centres) and a relative part for the float depths.
#include "extras/cameras/camera_view.h"

#include <algorithm>
#include <cmath>

#include "extras/cameras/camera_model.h"

namespace {

// The bilinear footprint of position (x, y): pixels x0, x0 + 1 and y0, y0 + 1 (held at the
// edges) and the weights of the second ones.
struct Footprint {
  int x0, x1, y0, y1;
  double fx, fy;
};

Footprint FootprintAt(int width, int height, double x, double y) {
  // x, y lie in [0, size] (the callers test it), so px, py >= -0.5 and the truncation of
  // px + 1 is floor(px) + 1.
  const double px = x - 0.5, py = y - 0.5;
  const int bx = static_cast<int>(px + 1.0) - 1, by = static_cast<int>(py + 1.0) - 1;
  Footprint f;
  f.fx = px - bx;
  f.fy = py - by;
  f.x0 = std::clamp(bx, 0, width - 1);
  f.x1 = std::clamp(bx + 1, 0, width - 1);
  f.y0 = std::clamp(by, 0, height - 1);
  f.y1 = std::clamp(by + 1, 0, height - 1);
  return f;
}

bool FootprintUsable(const ProjectionPhoto& p, const Footprint& f) {
  const std::size_t w = static_cast<std::size_t>(p.width);
  // A pixel with no weight in the sample is not touched by it.
  const bool useX1 = f.fx > 0, useY1 = f.fy > 0;
  if (!p.Usable(f.y0 * w + f.x0)) return false;
  if (useX1 && !p.Usable(f.y0 * w + f.x1)) return false;
  if (useY1 && !p.Usable(f.y1 * w + f.x0)) return false;
  if (useX1 && useY1 && !p.Usable(f.y1 * w + f.x1)) return false;
  return true;
}

}  // namespace

bool SetUpCameraView(const ProjectionPhoto& photo, bool occlusion, const WorldTriangles* occluders, int count,
                     CameraView* view) {
  *view = {};
  view->photo = &photo;
  view->occlusion = occlusion;
  const CameraIntrinsics& k = photo.intrinsics;
  view->orthographic = k.model == CameraModel::Orthographic;
  CameraCentre(photo.pose, view->centre);
  for (int d = 0; d < 3; ++d) view->toCamera[d] = -photo.pose.R[6 + d];
  if (view->orthographic)
    view->pixelsPerUnit = k.orthoWidth > 0 && k.orthoHeight > 0
                              ? std::sqrt((k.width / k.orthoWidth) * (k.height / k.orthoHeight))
                              : 0;
  else
    view->pixelsPerUnit = std::sqrt(
        std::fabs(k.fx * (k.model == CameraModel::Pinhole || k.model == CameraModel::OpenCV ? k.fy : k.fx)));
  view->fy = k.model == CameraModel::Pinhole || k.model == CameraModel::OpenCV ? k.fy : k.fx;
  view->plainPinhole = !view->orthographic && k.k1 == 0 && k.k2 == 0 && k.p1 == 0 && k.p2 == 0 &&
                       k.model != CameraModel::SimpleRadial && k.model != CameraModel::Radial &&
                       k.model != CameraModel::OpenCV;
  if (!occlusion) return true;
  return RenderDepthMap(k, photo.pose, occluders, count, &view->depth);
}

namespace {

// Facing, in front, inside the photo: the position and quality, and what the rest of the
// test needs.
struct Sight {
  double c[3];
  double cosine, pixelWidth;
  CameraPoint at;
};

bool SightOf(const CameraView& view, const double X[3], const double n[3], Sight* s) {
  const ProjectionPhoto& photo = *view.photo;
  if (view.orthographic) {
    s->cosine = n[0] * view.toCamera[0] + n[1] * view.toCamera[1] + n[2] * view.toCamera[2];
  } else {
    const double v[3] = {view.centre[0] - X[0], view.centre[1] - X[1], view.centre[2] - X[2]};
    const double facing = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
    if (!(facing > 0)) return false;  // turned away: no square root needed
    s->cosine = facing / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  if (!(s->cosine > 0)) return false;
  WorldToCamera(photo.pose, X, s->c);
  if (view.plainPinhole) {
    // The camera model's projection with every lens term zero, written out.
    if (!(s->c[2] > 0) || !std::isfinite(s->c[0]) || !std::isfinite(s->c[1])) return false;
    const CameraIntrinsics& k = photo.intrinsics;
    s->at.x = k.fx * (s->c[0] / s->c[2]) + k.cx;
    s->at.y = view.fy * (s->c[1] / s->c[2]) + k.cy;
    s->at.depth = s->c[2];
    if (!std::isfinite(s->at.x) || !std::isfinite(s->at.y)) return false;
  } else if (!ProjectCameraPoint(photo.intrinsics, s->c, &s->at)) {
    return false;
  }
  if (!(s->at.x >= 0 && s->at.y >= 0 && s->at.x <= photo.width && s->at.y <= photo.height)) return false;
  s->pixelWidth = view.orthographic ? 1.0 / view.pixelsPerUnit : std::fabs(s->c[2]) / view.pixelsPerUnit;
  return true;
}

void Fill(const Sight& s, double texelSize, Sighting* out) {
  // Photo pixels per texel: the texel's width over a photo pixel's width at the point, with
  // the foreshortening of the viewing angle.
  const double pixelsPerTexel = texelSize * std::sqrt(s.cosine) / s.pixelWidth;
  out->x = s.at.x;
  out->y = s.at.y;
  out->quality = s.cosine * std::min(1.0, pixelsPerTexel);
}

bool Hidden(const CameraView& view, const Sight& s, double texelSize) {
  double ix = s.at.x, iy = s.at.y;
  if (!view.plainPinhole && !IdealImagePosition(view.photo->intrinsics, s.c, &ix, &iy)) return true;
  const double sine = std::sqrt(std::max(0.0, 1.0 - s.cosine * s.cosine));
  const double tangent = std::min(20.0, sine / std::max(s.cosine, 1e-6));
  const double tolerance = 1.5 * s.pixelWidth * tangent + 1e-5 * std::fabs(s.c[2]) + 1e-6 * texelSize;
  const double mx = ix - view.depth.originX, my = iy - view.depth.originY;
  if (!(mx >= 0 && my >= 0 && mx <= view.depth.width && my <= view.depth.height)) return true;
  const Footprint d = FootprintAt(view.depth.width, view.depth.height, mx, my);
  // Something nearer hides the point; a pixel that sees something farther (another surface,
  // or nothing: the photo's background) lies beyond the surface's edge, and its colour is not
  // the surface's.
  const double nearest = s.c[2] - tolerance, farthest = s.c[2] + tolerance;
  for (int y : {d.y0, d.y1})
    for (int x : {d.x0, d.x1}) {
      const float z = view.depth.Pixel(x, y);
      if (z < nearest || z > farthest) return true;
    }
  return false;
}

}  // namespace

bool CameraSees(const CameraView& view, const double X[3], const double n[3], double texelSize,
                Sighting* out) {
  Sight s;
  if (!SightOf(view, X, n, &s)) return false;
  const ProjectionPhoto& photo = *view.photo;
  if (!FootprintUsable(photo, FootprintAt(photo.width, photo.height, s.at.x, s.at.y))) return false;
  if (view.occlusion && Hidden(view, s, texelSize)) return false;
  Fill(s, texelSize, out);
  return true;
}

bool CameraSight(const CameraView& view, const double X[3], const double n[3], double texelSize,
                 Sighting* out) {
  Sight s;
  if (!SightOf(view, X, n, &s)) return false;
  Fill(s, texelSize, out);
  return true;
}

bool CameraMaySeeFace(const CameraView& view, const double corners[3][3], const double n[3]) {
  // The face's plane turned away: no point of it faces the camera.
  if (view.orthographic) {
    if (!(n[0] * view.toCamera[0] + n[1] * view.toCamera[1] + n[2] * view.toCamera[2] > 0)) return false;
  } else {
    double side = 0;
    for (int d = 0; d < 3; ++d) side += n[d] * (view.centre[d] - corners[0][d]);
    if (!(side > 0)) return false;
  }
  // All corners beyond one edge of the view (only when all lie in front of a pinhole camera:
  // a face crossing the camera's plane is kept).
  const CameraIntrinsics& k = view.photo->intrinsics;
  double lo[2] = {view.depth.width > 0 ? view.depth.originX : 0,
                  view.depth.width > 0 ? view.depth.originY : 0};
  double hi[2] = {view.depth.width > 0 ? view.depth.originX + view.depth.width : k.width,
                  view.depth.width > 0 ? view.depth.originY + view.depth.height : k.height};
  if (view.depth.width == 0 && (k.k1 != 0 || k.k2 != 0 || k.p1 != 0 || k.p2 != 0)) {
    // No depth map to bound a distorting lens's ideal image: keep a wide margin.
    lo[0] -= k.width;
    lo[1] -= k.height;
    hi[0] += k.width;
    hi[1] += k.height;
  }
  int below[2] = {0, 0}, above[2] = {0, 0};
  for (int i = 0; i < 3; ++i) {
    double c[3], p[2];
    WorldToCamera(view.photo->pose, corners[i], c);
    if (!IdealImagePosition(k, c, &p[0], &p[1])) return true;
    for (int a = 0; a < 2; ++a) {
      below[a] += p[a] < lo[a];
      above[a] += p[a] > hi[a];
    }
  }
  return below[0] < 3 && below[1] < 3 && above[0] < 3 && above[1] < 3;
}

namespace {

template <typename T>
void Bilinear(const T* pixels, std::size_t w, const Footprint& f, double scale, float rgb[3]) {
  const T* a = pixels + 4 * (f.y0 * w + f.x0);
  const T* b = pixels + 4 * (f.y0 * w + f.x1);
  const T* c = pixels + 4 * (f.y1 * w + f.x0);
  const T* d = pixels + 4 * (f.y1 * w + f.x1);
  const double wa = (1 - f.fx) * (1 - f.fy), wb = f.fx * (1 - f.fy), wc = (1 - f.fx) * f.fy, wd = f.fx * f.fy;
  for (int ch = 0; ch < 3; ++ch)
    rgb[ch] = static_cast<float>(scale * (wa * a[ch] + wb * b[ch] + wc * c[ch] + wd * d[ch]));
}

}  // namespace

void SamplePhoto(const ProjectionPhoto& photo, double x, double y, float rgb[3]) {
  const Footprint f = FootprintAt(photo.width, photo.height, x, y);
  const std::size_t w = static_cast<std::size_t>(photo.width);
  if (photo.eightBit)
    Bilinear(photo.Pixels8(), w, f, 257.0, rgb);
  else
    Bilinear(photo.rgba16.data(), w, f, 1.0, rgb);
}
