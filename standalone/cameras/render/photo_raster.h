// The test renderer's camera: an unlit photo of the scene as a calibrated camera takes it.
// Each photo pixel sees the nearest surface along the ray through its centre (distortion
// undone), and shows that surface's texture colour there (bilinear), times the photo's gain;
// where no surface is, the pixel has alpha 0.
#pragma once

#include <vector>

#include "host/photo_cameras.h"
#include "standalone/cameras/render/scene_triangles.h"

namespace standalone {

struct RenderedPhoto {
  int width = 0, height = 0;
  std::vector<BMM_Color_64> pixels;  // width × height, row 0 at the top
  std::vector<float> depth;          // camera-space z of the surface seen; +infinity where none
};

// Renders `scene` through the camera. Pixels are sampled at their centres (x + 0.5, y + 0.5);
// a pixel whose ray the lens cannot undistort, and surfaces behind the camera (z ≤ 0, for
// orthographic views too), are not seen. Both sides of a face are drawn. `gain` scales every
// colour (clamped to 16 bits).
void RenderPhoto(const RenderScene& scene, const CameraIntrinsics& lens, const CameraPose& pose, double gain,
                 RenderedPhoto* out);

}  // namespace standalone
