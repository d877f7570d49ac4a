// A photo in the projection's own form: 16-bit r, g, b and one usable flag per pixel.
#include <new>

#include "extras/cameras/projection_scene.h"

bool ProjectionPhoto::Assign(const CameraIntrinsics& k, const CameraPose& p, int w, int h,
                             const BMM_Color_64* pixels, const BMM_Color_64* mask) {
  intrinsics = k;
  pose = p;
  width = w > 0 ? w : 0;
  height = h > 0 ? h : 0;
  const std::size_t n = static_cast<std::size_t>(width) * height;
  try {
    rgb.resize(3 * n);
    usable.resize(n);
  } catch (const std::bad_alloc&) {
    rgb = {};
    usable = {};
    width = height = 0;
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    rgb[3 * i] = pixels[i].r;
    rgb[3 * i + 1] = pixels[i].g;
    rgb[3 * i + 2] = pixels[i].b;
    usable[i] = pixels[i].a >= 0x8000 && (mask == nullptr || mask[i].r != 0);
  }
  return true;
}
