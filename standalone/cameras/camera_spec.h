// A calibrated camera as an importer reads it, before its photo is decoded: its name, lens,
// pose, the file names of its photo and mask, and where it was defined (for messages).
#pragma once

#include <string>
#include <vector>

#include "host/photo_cameras.h"

namespace standalone {

struct PhotoCameraSpec {
  std::string name;  // the camera's (or its photo's) name
  CameraIntrinsics intrinsics;
  CameraPose pose;   // world to camera, in the cameras' own world
  std::string image;  // the photo's file name as written (relative: looked up, see photo_files.h)
  std::string mask;   // empty: none
  std::string origin;  // where it was defined: "images.txt:7", "cams.json: cameras[2]"
  std::string baseFolder;  // relative image and mask names are relative to this when not empty
};

// The rotation of a unit quaternion (w, x, y, z) as a row-major 3 × 3 matrix (the quaternion
// need not be normalised; false when its length is 0 or not finite).
bool RotationFromQuaternion(const double q[4], double R[9]);

// The unit quaternion (w ≥ 0) of a rotation matrix.
void QuaternionFromRotation(const double R[9], double q[4]);

// Whether `path` is a regular file to read (a FIFO or a device would never end): false with
// "<path>: no such file" or "<path>: not a regular file" otherwise.
bool IsInputFile(const std::string& path, std::string* error);

// Whether R is a rotation: RᵀR = I and det R = +1 within `tolerance` per entry.
bool IsRotation(const double R[9], double tolerance = 1e-5);

}  // namespace standalone
