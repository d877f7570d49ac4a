// The camera models of calibrated photos: camera-space point to photo pixel position through
// the pinhole or orthographic projection and the lens distortion of the structure-from-motion
// models (one radial term, two radial terms, two radial and two tangential terms), and the
// distortion's inverse by Newton's method with the analytic Jacobian.
//
// Normalised coordinates (u, v) = (x / z, y / z), r² = u² + v², radial = k1·r² + k2·r⁴:
//   u' = u·(1 + radial) + 2·p1·u·v + p2·(r² + 2·u²)
//   v' = v·(1 + radial) + 2·p2·u·v + p1·(r² + 2·v²)
// and the pixel position is (fx·u' + cx, fy·v' + cy). The models without a term take it as 0.
//
// A distortion polynomial folds back on itself far enough from the centre (a barrel lens with
// k1 < 0 maps r and some larger r to the same radius): beyond the fold a pixel would see two
// points, and the photo cannot have been taken there. The distortion is applied only where it
// is one-to-one: the distorted radius grows all the way from the centre to the point, and
// (for the tangential terms) the map's Jacobian is positive at the point.
#include "extras/cameras/camera_model.h"

#include <cmath>

namespace {

// The distortion coefficients a model uses; the others are zero.
struct LensTerms {
  double k1 = 0, k2 = 0, p1 = 0, p2 = 0;
};

LensTerms TermsOf(const CameraIntrinsics& k) {
  switch (k.model) {
    case CameraModel::SimpleRadial:
      return {k.k1, 0, 0, 0};
    case CameraModel::Radial:
      return {k.k1, k.k2, 0, 0};
    case CameraModel::OpenCV:
      return {k.k1, k.k2, k.p1, k.p2};
    case CameraModel::SimplePinhole:
    case CameraModel::Pinhole:
    case CameraModel::Orthographic:
      break;
  }
  return {};
}

bool HasOneFocalLength(CameraModel model) {
  return model == CameraModel::SimplePinhole || model == CameraModel::SimpleRadial ||
         model == CameraModel::Radial;
}

void Distort(const LensTerms& l, double u, double v, double* du, double* dv) {
  const double uu = u * u, vv = v * v, uv = u * v, r2 = uu + vv;
  const double factor = 1 + r2 * (l.k1 + l.k2 * r2);
  *du = u * factor + 2 * l.p1 * uv + l.p2 * (r2 + 2 * uu);
  *dv = v * factor + 2 * l.p2 * uv + l.p1 * (r2 + 2 * vv);
}

// The Jacobian of Distort at (u, v), row-major.
void DistortJacobian(const LensTerms& l, double u, double v, double j[4]) {
  const double r2 = u * u + v * v;
  const double factor = 1 + r2 * (l.k1 + l.k2 * r2);
  const double dFactorDr2 = l.k1 + 2 * l.k2 * r2;  // d factor / d(r²); d(r²)/du = 2u
  j[0] = factor + 2 * u * u * dFactorDr2 + 2 * l.p1 * v + 6 * l.p2 * u;
  j[1] = 2 * u * v * dFactorDr2 + 2 * l.p1 * u + 2 * l.p2 * v;
  j[2] = 2 * u * v * dFactorDr2 + 2 * l.p2 * v + 2 * l.p1 * u;
  j[3] = factor + 2 * v * v * dFactorDr2 + 2 * l.p2 * u + 6 * l.p1 * v;
}

// The distorted radius r·(1 + k1·r² + k2·r⁴) grows on [0, r] when its derivative
// g(s) = 1 + 3·k1·s + 5·k2·s² (s = r²) stays positive on [0, s]: g(0) = 1, so it is enough to
// look at the end and, for an upward parabola, its lowest point inside.
bool RadialGrowsUpTo(const LensTerms& l, double s) {
  const auto g = [&](double x) { return 1 + 3 * l.k1 * x + 5 * l.k2 * x * x; };
  if (!(g(s) > 0)) return false;
  if (l.k2 > 0) {
    const double lowest = -3 * l.k1 / (10 * l.k2);
    if (lowest > 0 && lowest < s && !(g(lowest) > 0)) return false;
  }
  return true;
}

bool OneToOneAt(const LensTerms& l, double u, double v) {
  if (!RadialGrowsUpTo(l, u * u + v * v)) return false;
  if (l.p1 == 0 && l.p2 == 0) return true;
  double j[4];
  DistortJacobian(l, u, v, j);
  return j[0] * j[3] - j[1] * j[2] > 0;
}

bool Finite(double x) { return std::isfinite(x); }

}  // namespace

void WorldToCamera(const CameraPose& pose, const double X[3], double out[3]) {
  const double* R = pose.R;
  for (int row = 0; row < 3; ++row)
    out[row] = R[3 * row] * X[0] + R[3 * row + 1] * X[1] + R[3 * row + 2] * X[2] + pose.t[row];
}

bool ProjectCameraPoint(const CameraIntrinsics& k, const double c[3], CameraPoint* out) {
  if (!Finite(c[0]) || !Finite(c[1]) || !Finite(c[2])) return false;
  if (k.model == CameraModel::Orthographic) {
    if (!(k.orthoWidth > 0) || !(k.orthoHeight > 0)) return false;
    out->x = k.cx + c[0] * (k.width / k.orthoWidth);
    out->y = k.cy + c[1] * (k.height / k.orthoHeight);
    out->depth = c[2];
    return Finite(out->x) && Finite(out->y);
  }
  if (!(c[2] > 0)) return false;  // behind the camera or in its plane
  const double u = c[0] / c[2], v = c[1] / c[2];
  const LensTerms lens = TermsOf(k);
  if (!OneToOneAt(lens, u, v)) return false;
  double du = 0, dv = 0;
  Distort(lens, u, v, &du, &dv);
  const double fy = HasOneFocalLength(k.model) ? k.fx : k.fy;
  out->x = k.fx * du + k.cx;
  out->y = fy * dv + k.cy;
  out->depth = c[2];
  return Finite(out->x) && Finite(out->y);
}

bool ProjectWorldPoint(const CameraIntrinsics& k, const CameraPose& pose, const double X[3],
                       CameraPoint* out) {
  double c[3];
  WorldToCamera(pose, X, c);
  return ProjectCameraPoint(k, c, out);
}

void DistortNormalised(const CameraIntrinsics& k, double u, double v, double* du, double* dv) {
  Distort(TermsOf(k), u, v, du, dv);
}

bool UndistortNormalised(const CameraIntrinsics& k, double du, double dv, double* u, double* v) {
  const LensTerms lens = TermsOf(k);
  if (!Finite(du) || !Finite(dv)) return false;
  if (lens.k1 == 0 && lens.k2 == 0 && lens.p1 == 0 && lens.p2 == 0) {
    *u = du;
    *v = dv;
    return true;
  }
  // Newton's method from the distorted position, which is close for any real lens.
  const double tolerance = 1e-13 * (1 + std::fabs(du) + std::fabs(dv));
  double x = du, y = dv;
  for (int iteration = 0; iteration < 100; ++iteration) {
    double fx = 0, fy = 0, j[4];
    Distort(lens, x, y, &fx, &fy);
    fx -= du;
    fy -= dv;
    if (std::fabs(fx) + std::fabs(fy) <= tolerance) {
      // A solution beyond the fold is not where the photo's pixel came from.
      if (!OneToOneAt(lens, x, y)) return false;
      *u = x;
      *v = y;
      return true;
    }
    DistortJacobian(lens, x, y, j);
    const double det = j[0] * j[3] - j[1] * j[2];
    if (!(std::fabs(det) > 1e-300)) return false;
    x -= (j[3] * fx - j[1] * fy) / det;
    y -= (j[0] * fy - j[2] * fx) / det;
    if (!Finite(x) || !Finite(y)) return false;
  }
  return false;
}

void CameraCentre(const CameraPose& pose, double out[3]) {
  const double* R = pose.R;
  for (int col = 0; col < 3; ++col)
    out[col] = -(R[col] * pose.t[0] + R[3 + col] * pose.t[1] + R[6 + col] * pose.t[2]);
}
