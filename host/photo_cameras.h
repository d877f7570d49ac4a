// Calibrated photo cameras: what a host may offer so that the plug-in can project photos
// taken of the scene back into a mesh's texture layout. Each camera has its intrinsics, its
// pose and its photo (with an optional mask), all borrowed from the host for one render.
//
// Conventions (those of common structure-from-motion tools): the camera looks down its +z
// axis, x to the right, y down. A world point X is at x = R·X + t in camera space and is seen
// at the photo pixel position K·(x / x.z) after lens distortion. Photo pixel positions are
// continuous: the photo's top-left corner is (0, 0), so its top-left pixel's centre is
// (0.5, 0.5).
#pragma once

#include "host/bitmap.h"

// The camera's projection and lens. Pinhole models divide by depth; Orthographic maps the
// camera-space x, y straight to pixels (orthoWidth × orthoHeight world units cover the photo,
// the optical axis through (cx, cy)).
enum class CameraModel : int {
  SimplePinhole = 0,  // f, cx, cy
  Pinhole = 1,        // fx, fy, cx, cy
  SimpleRadial = 2,   // f, cx, cy, k1
  Radial = 3,         // f, cx, cy, k1, k2
  OpenCV = 4,         // fx, fy, cx, cy, k1, k2, p1, p2
  Orthographic = 5,   // orthoWidth, orthoHeight (world units), cx, cy
};

struct CameraIntrinsics {
  CameraModel model = CameraModel::Pinhole;
  int width = 0, height = 0;  // the photo's size in pixels
  double fx = 0, fy = 0;      // focal lengths in pixels (fy = fx for the one-focal models)
  double cx = 0, cy = 0;      // principal point, in continuous pixel positions
  double k1 = 0, k2 = 0;      // radial distortion
  double p1 = 0, p2 = 0;      // tangential distortion (OpenCV)
  double orthoWidth = 0, orthoHeight = 0;  // Orthographic: the world size of the view
};

// World to camera: x = R·X + t, R row-major.
struct CameraPose {
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double t[3] = {0, 0, 0};
};

class IPhotoCamera {
 public:
  virtual const char* GetName() = 0;
  virtual CameraIntrinsics GetIntrinsics() = 0;
  // The pose in the scene's world (any transform from the cameras' frame already applied).
  virtual CameraPose GetPose() = 0;
  // The photo, GetIntrinsics().width × height; a pixel is usable when its alpha is at least
  // half (0x8000). Owned by the host.
  virtual Bitmap* GetPhoto() = 0;
  // An optional mask of the photo's size: a pixel is usable only where the mask's red
  // channel is non-zero. Null when the camera has none.
  virtual Bitmap* GetMask() { return nullptr; }

 protected:
  virtual ~IPhotoCamera() = default;
};

class IPhotoCameras {
 public:
  virtual int Count() = 0;
  virtual IPhotoCamera* Get(int i) = 0;  // 0 <= i < Count()

 protected:
  virtual ~IPhotoCameras() = default;
};
