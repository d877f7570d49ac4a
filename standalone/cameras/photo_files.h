// The photos of calibrated cameras: where their files are, and decoding each of them once
// into the camera set, several at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "standalone/cameras/camera_spec.h"
#include "standalone/cameras/photo_camera_set.h"

namespace standalone {

// The folders a cameras file's (or model folder's) photos are looked for in, in order: the
// --photos folder when given, else the folder beside `camerasPath` and then its "images"
// folder (PATH/../images: for a COLMAP model in project/sparse, project/ and project/images).
std::vector<std::string> PhotoFolders(const std::string& camerasPath, const std::string& photosFolder);

// Where a photo (or mask) named `name` is: the name itself when absolute, else the first of
// `folders` (after the camera's own base folder, when it has one) that holds it. Empty when
// none does; *tried lists the places looked at.
std::string FindPhoto(const std::string& name, const PhotoCameraSpec& info, const std::vector<std::string>& folders,
                      std::vector<std::string>* tried);

// Decodes the photo and mask of every camera that names a photo (cameras without one carry no
// photo and are left out) and adds the cameras to *set, in order. Each file is decoded
// once, on up to PassThreadCount() threads; `progress` (may be empty) hears each photo
// done.
// - A photo must be the camera's width × height, a mask the photo's size.
// - Answers false with a message naming the camera (and where it was defined) and the file:
//   a photo not found (and where it was looked for), unreadable, of another size. *set is
//   unchanged then.
bool LoadPhotos(const std::vector<PhotoCameraSpec>& specs, const std::vector<std::string>& folders,
                PhotoCameraSet* set, std::string* error, const std::function<void(int done, int total)>& progress = {});

}  // namespace standalone
