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

// What one projection of the photos into the layout found, for the host's report. Borrowed
// for the call that hands it over; copy what is kept.
struct PhotoProjectionCamera {
  long long texels = 0;           // layout texels this camera's photo gave (won before the merge)
  double gain[3] = {1, 1, 1};     // the exposure gain applied to its photo, r, g, b
  unsigned char colour[3] = {};   // its colour in the label image, r, g, b
};

struct PhotoProjectionTiming {
  const char* step = "";  // "texels", "depth", "views", "levelling", "merge", ...
  double seconds = 0;
};

struct PhotoProjectionReport {
  int cameraCount = 0;
  const PhotoProjectionCamera* cameras = nullptr;  // cameraCount entries, in camera order
  int faces = 0;                 // faces of the mesh
  int facesUnseen = 0;           // faces no camera sees
  long long texels = 0;          // layout texels some face covers
  long long texelsUnseen = 0;    // covered texels no camera sees
  // Mean colour step across label seams (neighbouring texels won by different cameras), on
  // the 8-bit scale (0 ... 255, mean over r, g, b), before and after the merge.
  double seamStepBefore = 0, seamStepAfter = 0;
  long long seamPairs = 0;       // neighbouring texel pairs the seam figures are taken over
  bool levelled = false;         // whether exposure levelling ran
  int timingCount = 0;
  const PhotoProjectionTiming* timings = nullptr;  // the pass's steps in order
};

// Where the host takes the projection's report and its label image.
class IPhotoProjectionSink {
 public:
  virtual void Report(const PhotoProjectionReport& report) = 0;
  // The camera that won each layout texel before the merge, as the camera's colour with alpha
  // 0xffff, or (0, 0, 0, 0) where none did: width × height pixels, row 0 at the top.
  virtual void Labels(int width, int height, const BMM_Color_64* pixels) = 0;

 protected:
  virtual ~IPhotoProjectionSink() = default;
};

class IPhotoCameras {
 public:
  virtual int Count() = 0;
  virtual IPhotoCamera* Get(int i) = 0;  // 0 <= i < Count()
  // Where the projection's report and labels go; null when the host takes none.
  virtual IPhotoProjectionSink* GetProjectionSink() { return nullptr; }

 protected:
  virtual ~IPhotoCameras() = default;
};
