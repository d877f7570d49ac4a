// The COLMAP camera models Maploom reads and how their parameter lists fill a lens:
//   SIMPLE_PINHOLE f, cx, cy          PINHOLE fx, fy, cx, cy
//   SIMPLE_RADIAL  f, cx, cy, k       RADIAL  f, cx, cy, k1, k2
//   OPENCV         fx, fy, cx, cy, k1, k2, p1, p2
#include "standalone/cameras/colmap_lens.h"

#include <cmath>

namespace standalone {
namespace {

constexpr ColmapLensModel kModels[] = {
    {CameraModel::SimplePinhole, "SIMPLE_PINHOLE", 0, 3}, {CameraModel::Pinhole, "PINHOLE", 1, 4},
    {CameraModel::SimpleRadial, "SIMPLE_RADIAL", 2, 4},   {CameraModel::Radial, "RADIAL", 3, 5},
    {CameraModel::OpenCV, "OPENCV", 4, 8},
};

// COLMAP's other models, by number, which need a lens Maploom does not model.
constexpr const char* kOtherModels[] = {"OPENCV_FISHEYE", "FULL_OPENCV", "FOV", "SIMPLE_RADIAL_FISHEYE",
                                        "RADIAL_FISHEYE", "THIN_PRISM_FISHEYE"};

}  // namespace

const ColmapLensModel* ColmapLensByName(const std::string& name) {
  for (const ColmapLensModel& m : kModels)
    if (name == m.name) return &m;
  return nullptr;
}

const ColmapLensModel* ColmapLensById(int id) {
  for (const ColmapLensModel& m : kModels)
    if (id == m.id) return &m;
  return nullptr;
}

std::string ColmapLensNames() { return "SIMPLE_PINHOLE, PINHOLE, SIMPLE_RADIAL, RADIAL or OPENCV"; }

std::string UnsupportedColmapLens(const std::string& nameOrNumber) {
  const std::string hint = "undistort the photos first (colmap image_undistorter) or use " + ColmapLensNames();
  for (int i = 0; i < 6; ++i)
    if (nameOrNumber == kOtherModels[i] || nameOrNumber == std::to_string(5 + i))
      return std::string("camera model ") + kOtherModels[i] + " is not read: " + hint;
  return "unknown camera model \"" + nameOrNumber + "\": expected " + ColmapLensNames();
}

bool ColmapLens(const ColmapLensModel& model, long long width, long long height, const std::vector<double>& params,
                CameraIntrinsics* lens, std::string* why) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535) {
    *why = "image size " + std::to_string(width) + " x " + std::to_string(height) + " out of range (1 to 65535)";
    return false;
  }
  if (static_cast<int>(params.size()) != model.parameters) {
    *why = std::string(model.name) + " takes " + std::to_string(model.parameters) + " parameters, found " +
           std::to_string(params.size());
    return false;
  }
  for (double p : params)
    if (!std::isfinite(p)) {
      *why = "a parameter is not a finite number";
      return false;
    }
  CameraIntrinsics k;
  k.model = model.model;
  k.width = static_cast<int>(width);
  k.height = static_cast<int>(height);
  const bool oneFocal = model.model != CameraModel::Pinhole && model.model != CameraModel::OpenCV;
  const std::size_t c = oneFocal ? 1 : 2;  // where cx is
  k.fx = params[0];
  k.fy = oneFocal ? params[0] : params[1];
  k.cx = params[c];
  k.cy = params[c + 1];
  if (model.model == CameraModel::SimpleRadial || model.model == CameraModel::Radial) k.k1 = params[3];
  if (model.model == CameraModel::Radial) k.k2 = params[4];
  if (model.model == CameraModel::OpenCV) {
    k.k1 = params[4];
    k.k2 = params[5];
    k.p1 = params[6];
    k.p2 = params[7];
  }
  if (!(k.fx > 0) || !(k.fy > 0)) {
    *why = "focal length not positive";
    return false;
  }
  *lens = k;
  return true;
}

}  // namespace standalone
