// The camera models of calibrated photos: a world point to a photo pixel position and back,
// with lens distortion applied and undone. Pure functions of the intrinsics and the pose.
#pragma once

#include "host/photo_cameras.h"

struct CameraPoint {
  double x = 0, y = 0;  // continuous photo pixel position (top-left corner (0, 0))
  double depth = 0;     // camera-space z (Orthographic: z as well)
};

// The camera-space position of world point X: R·X + t.
void WorldToCamera(const CameraPose& pose, const double X[3], double out[3]);

// Where camera-space point c is seen. False when it lies behind the camera (depth <= 0, for
// the pinhole models) or its distortion cannot be applied; the photo's bounds are not
// tested.
bool ProjectCameraPoint(const CameraIntrinsics& k, const double c[3], CameraPoint* out);

// World point to photo position in one step.
bool ProjectWorldPoint(const CameraIntrinsics& k, const CameraPose& pose, const double X[3],
                       CameraPoint* out);

// Lens distortion of normalised image coordinates (x / z, y / z) and its inverse (Newton's
// method; false when it does not converge).
void DistortNormalised(const CameraIntrinsics& k, double u, double v, double* du, double* dv);
bool UndistortNormalised(const CameraIntrinsics& k, double du, double dv, double* u, double* v);

// The camera's centre in world coordinates: −Rᵀ·t.
void CameraCentre(const CameraPose& pose, double out[3]);
