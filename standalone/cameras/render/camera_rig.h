// The test renderer's cameras: a rig of K cameras all around a scene, each looking at its
// centre, and the rig written as a COLMAP text model and as cameras JSON.
#pragma once

#include <string>
#include <vector>

#include "standalone/cameras/camera_spec.h"
#include "standalone/cameras/render/scene_triangles.h"

namespace standalone {

struct RigOptions {
  int count = 12;
  int width = 640, height = 480;
  double fovDegrees = 50;    // horizontal field of view of the pinhole cameras
  bool orthographic = false;
  double k1 = 0, k2 = 0, p1 = 0, p2 = 0;  // lens distortion (OPENCV when any is non-zero)
  double distance = 1.15;    // the camera's distance as a multiple of the one that just fits the scene
};

// K cameras on a Fibonacci sphere around the scene's bounding sphere, in the order of the
// sphere's spiral (from +y down to −y), named cam01, cam02, ... with photos NAME.png. Each
// looks at the scene's centre with the world's +y up in its photo (+z for cameras looking
// along y), from a distance at which the bounding sphere fills the narrower side of the view.
std::vector<PhotoCameraSpec> MakeRig(const RenderScene& scene, const RigOptions& options);

// Writes folder/cameras.txt (one camera per image), folder/images.txt (no 2-D points) and an
// empty folder/points3D.txt; false with *error naming the file that could not be written.
bool WriteColmapText(const std::string& folder, const std::vector<PhotoCameraSpec>& cameras, std::string* error);

// The cameras as a cameras JSON file (see camera_json.h), photos and masks named as given.
bool WriteCamerasJsonFile(const std::string& path, const std::vector<PhotoCameraSpec>& cameras, std::string* error);

}  // namespace standalone
