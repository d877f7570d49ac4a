// The depth of the nearest surface seen through every pixel of a camera, for the visibility
// test of the camera projection. The map lies in the camera's ideal (undistorted) image:
// pinhole cameras divide by depth without lens distortion, so straight edges stay straight and
// triangles can be filled as triangles; orthographic cameras map x, y straight to pixels.
#pragma once

#include <limits>
#include <vector>

#include "extras/cameras/projection_scene.h"

struct DepthMap {
  int width = 0, height = 0;
  double originX = 0, originY = 0;  // ideal image position of the map's corner (0, 0)
  // Only the pixels some triangle reaches are held: the box of columns cropX ... cropX +
  // cropWidth - 1 and rows cropY ... cropY + cropHeight - 1; every other pixel is +infinity.
  int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
  std::vector<float> depth;  // camera-space z per pixel of the box, row by row; +infinity where nothing lies

  // The depth at pixel (x, y) of the map (0 <= x < width, 0 <= y < height).
  float Pixel(int x, int y) const {
    const unsigned cx = static_cast<unsigned>(x - cropX), cy = static_cast<unsigned>(y - cropY);
    if (cx >= static_cast<unsigned>(cropWidth) || cy >= static_cast<unsigned>(cropHeight))
      return std::numeric_limits<float>::infinity();
    return depth[static_cast<std::size_t>(cy) * cropWidth + cx];
  }
  // The depth at ideal image position (x, y); false outside the map.
  bool At(double x, double y, float* z) const;
};

// The ideal image position of camera-space point c: false for a pinhole camera when c lies
// behind it (z <= 0) or in its plane.
bool IdealImagePosition(const CameraIntrinsics& k, const double c[3], double* x, double* y);

// Rasterises every triangle of every occluder into a map covering the photo, with a margin of
// an eighth of its size on each side when the lens distorts (a barrel lens sees past the
// ideal image's edge). Pixel centres are sampled; triangles crossing the camera's plane are
// clipped to a near plane. Only the box of pixels the triangles reach is stored (an object
// photographed whole fills a part of the frame). Answers false when memory runs out.
bool RenderDepthMap(const CameraIntrinsics& k, const CameraPose& pose, const WorldTriangles* occluders,
                    int count, DepthMap* out);
