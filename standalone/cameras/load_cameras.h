// The one entry point for a render's calibrated cameras: from --cameras (a COLMAP model
// folder or a cameras JSON file) or a scene file's "cameras", with --photos and
// --camera-transform, to the camera set the host offers the plug-in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "standalone/cameras/camera_spec.h"
#include "standalone/cameras/photo_camera_set.h"
#include "standalone/isolation/import_limits.h"

namespace standalone {

struct CameraSource {
  std::string camerasPath;    // a COLMAP model folder (or one of its files), or a cameras JSON file
  std::string photosFolder;   // empty: beside camerasPath, then camerasPath/../images
  std::string transformPath;  // empty: the cameras are in the model's world
  // Decode the photos in a child process under `limits` (see isolated_photos.h), as model
  // images are; false: in this process (tests, benchmarks).
  bool isolated = false;
  ImportLimits limits;
};

// The camera specs of camerasPath: a folder (or a file named cameras.* or images.* in one)
// as a COLMAP model, any other file as cameras JSON.
bool ReadCameraSpecs(const std::string& camerasPath, std::vector<PhotoCameraSpec>* specs, std::string* error);

// Reads the cameras of `source`, or when it names none those of the scene file at
// `scenePath` (a scene file's "cameras"; nothing for other files), applies the transform
// and decodes the photos into *set.
// - No cameras at all is not an error (*set stays empty); --cameras naming cameras none of
//   which carries a photo is.
// - Answers false with one message naming the file and the place in it; *set is unchanged.
bool LoadCameras(const CameraSource& source, const std::string& scenePath, PhotoCameraSet* set, std::string* error,
                 const std::function<void(int done, int total)>& progress = {});

}  // namespace standalone
