// Cameras written as JSON: a cameras file (an array of cameras, or an object whose
// "cameras" holds the array) or the top-level "cameras" of a Maploom scene file. One camera:
//   {"name": "front", "image": "front.png", "mask": "front_mask.png",
//    "width": 2048, "height": 1536, "fx": 1800, "fy": 1800, "cx": 1024, "cy": 768,
//    "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 5]}
// R (world to camera, row by row; nine numbers or three rows of three) and t as in COLMAP:
// x = R·X + t, the camera looking down +z, x right, y down. An orthographic camera gives
// "ortho": [world width, world height] instead of the focal lengths. Optional: "fy" (default
// fx), "cx" and "cy" (default the image's centre), "mask", "name" (default the image's name),
// "model" (SIMPLE_PINHOLE, PINHOLE, SIMPLE_RADIAL, RADIAL or OPENCV) with "k1", "k2", "p1",
// "p2" (default 0; distortion without a model means OPENCV). A camera without "image"
// carries no photo.
#pragma once

#include <string>
#include <vector>

#include "standalone/cameras/camera_spec.h"

namespace standalone {

// Reads a cameras file. Relative image and mask names are kept as written and looked up in
// the photo folders (see photo_files.h): beside the file by default. Answers false with a message naming the file and the element
// ("cams.json: cameras[2].R: not a rotation") for malformed JSON, wrong types and values out
// of range; *cameras is unchanged then.
bool ReadCamerasJson(const std::string& path, std::vector<PhotoCameraSpec>* cameras, std::string* error);

// The "cameras" array of a scene file, if it has one (none: true with no cameras). Relative
// image and mask names are relative to the scene file's folder.
bool ReadSceneFileCameras(const std::string& scenePath, std::vector<PhotoCameraSpec>* cameras, std::string* error);

// The cameras of JSON text that came from `path` (for messages); `requireArray`: the text
// must hold cameras (a cameras file) rather than may (a scene file).
bool ParseCamerasJson(const std::string& text, const std::string& path, bool requireArray,
                      std::vector<PhotoCameraSpec>* cameras, std::string* error);

}  // namespace standalone
