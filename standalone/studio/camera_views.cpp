// Each photo camera's lens, pose and frustum in world coordinates, for the page's views.
#include "standalone/studio/camera_views.h"

#include <cmath>
#include <cstdio>

#include "extras/cameras/camera_model.h"
#include "extras/cameras/label_palette.h"

namespace standalone {
namespace {

// Rᵀ·c: a camera-space direction in world coordinates.
void ToWorld(const CameraPose& pose, const double c[3], double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = pose.R[k] * c[0] + pose.R[3 + k] * c[1] + pose.R[6 + k] * c[2];
}

std::string Hex(const std::array<unsigned char, 3>& rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

// The photo's corners, clockwise from the top-left, in pixel positions.
constexpr double kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Perspective: the world direction from the centre through each corner, scaled to unit depth
// along the axis (the point at depth d is centre + d · corner), distortion undone.
// Orthographic: each corner's world point in the camera's z = 0 plane.
nlohmann::json Corners(const CameraIntrinsics& k, const CameraPose& pose, const double centre[3]) {
  nlohmann::json corners = nlohmann::json::array();
  const bool ortho = k.model == CameraModel::Orthographic;
  for (const auto& corner : kCorners) {
    const double px = corner[0] * k.width, py = corner[1] * k.height;
    double c[3] = {0, 0, 1};
    if (ortho) {
      c[0] = (px - k.cx) * k.orthoWidth / k.width;
      c[1] = (py - k.cy) * k.orthoHeight / k.height;
      c[2] = 0;
    } else {
      const double fy = k.fy > 0 ? k.fy : k.fx;
      const double du = (px - k.cx) / k.fx, dv = (py - k.cy) / fy;
      if (!UndistortNormalised(k, du, dv, &c[0], &c[1])) c[0] = du, c[1] = dv;  // a lens past its range
    }
    double w[3];
    ToWorld(pose, c, w);
    if (ortho)
      for (int i = 0; i < 3; ++i) w[i] += centre[i];
    corners.push_back({w[0], w[1], w[2]});
  }
  return corners;
}

}  // namespace

nlohmann::json CameraViewsJson(PhotoCameraSet& cameras) {
  nlohmann::json out = nlohmann::json::array();
  for (int i = 0; i < cameras.size(); ++i) {
    PhotoCamera& photoCamera = cameras.camera(i);
    const PhotoCameraSpec& info = photoCamera.info();
    const CameraIntrinsics k = photoCamera.GetIntrinsics();  // as the plug-in sees them
    const CameraPose pose = photoCamera.GetPose();
    double centre[3], axis[3];
    const double forward[3] = {0, 0, 1};
    CameraCentre(pose, centre);
    ToWorld(pose, forward, axis);
    const bool ortho = k.model == CameraModel::Orthographic;
    nlohmann::json camera = {{"name", info.name},
                             {"photo", info.image},
                             {"projection", ortho ? "orthographic" : "perspective"},
                             {"width", k.width},
                             {"height", k.height}};
    if (ortho) {
      camera["ortho"] = {k.orthoWidth, k.orthoHeight};
    } else {
      camera["fx"] = k.fx;
      camera["fy"] = k.fy > 0 ? k.fy : k.fx;
    }
    camera["cx"] = k.cx;
    camera["cy"] = k.cy;
    camera["distortion"] = {k.k1, k.k2, k.p1, k.p2};
    camera["R"] = std::vector<double>(pose.R, pose.R + 9);
    camera["t"] = {pose.t[0], pose.t[1], pose.t[2]};
    camera["colour"] = Hex(LabelColour(i));
    camera["centre"] = {centre[0], centre[1], centre[2]};
    camera["axis"] = {axis[0], axis[1], axis[2]};
    camera["corners"] = Corners(k, pose, centre);
    out.push_back(std::move(camera));
  }
  return out;
}

}  // namespace standalone
