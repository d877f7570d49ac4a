// One camera as the projection uses it: whether it sees a surface point, how well (viewing
// angle and photo pixels per layout texel), and the photo's colour there, sampled bilinearly.
#pragma once

#include "extras/cameras/depth_map.h"
#include "extras/cameras/projection_scene.h"

struct CameraView {
  const ProjectionPhoto* photo = nullptr;
  DepthMap depth;  // empty when occlusion is off
  bool occlusion = true;
  bool orthographic = false;
  double centre[3] = {};      // world position (pinhole)
  double toCamera[3] = {};    // world direction from the scene towards an orthographic camera
  double pixelsPerUnit = 0;   // orthographic: photo pixels per world unit; pinhole: focal length
  bool plainPinhole = false;  // a pinhole without lens terms: the photo is its ideal image
  double fy = 0;              // the focal length along y that the camera model uses
};

// Sets the camera up, with its depth map when occlusion is on. False when memory runs out.
bool SetUpCameraView(const ProjectionPhoto& photo, bool occlusion, const WorldTriangles* occluders, int count,
                     CameraView* view);

struct Sighting {
  double x = 0, y = 0;  // photo pixel position (top-left corner (0, 0))
  double quality = 0;   // cos(viewing angle) * min(1, photo pixels per texel), in (0, 1]
};

// Whether the camera sees point X of a face with unit normal n whose layout texels are
// texelSize world units wide: the face turned towards the camera, the point in front of it,
// inside the photo, not hidden in the depth map, and every photo pixel of its bilinear sample
// usable.
bool CameraSees(const CameraView& view, const double X[3], const double n[3], double texelSize,
                Sighting* out);

// The position and quality of a point that CameraSees answered true for, without the photo's
// usable pixels and the depth test (false only where CameraSees is false too).
bool CameraSight(const CameraView& view, const double X[3], const double n[3], double texelSize,
                 Sighting* out);

// False when the camera cannot see any point of the face with these world corners and unit
// normal: its plane turned away, or all corners beyond one edge of the view.
bool CameraMaySeeFace(const CameraView& view, const double corners[3][3], const double n[3]);

// The photo's colour at pixel position (x, y), bilinear between the four nearest pixel centres
// (held at the photo's edge), 16-bit scale. Only for positions CameraSees answered.
void SamplePhoto(const ProjectionPhoto& photo, double x, double y, float rgb[3]);
