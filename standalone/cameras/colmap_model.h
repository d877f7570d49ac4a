// COLMAP sparse models: a folder's cameras and images (cameras.bin and images.bin, preferred
// when both are there, else cameras.txt and images.txt), read into camera specs, one per
// registered image, in the order of the images file. The camera models read are
// SIMPLE_PINHOLE, PINHOLE, SIMPLE_RADIAL, RADIAL and OPENCV; points3D is not needed.
#pragma once

#include <string>
#include <vector>

#include "standalone/cameras/camera_spec.h"

namespace standalone {

// Reads the model in `folder`. Each camera's image is the image's name as the model gives it
// (looked up later, see photo_files.h), its name the same.
// - Answers false with one line naming the file and the line (text) or byte offset (binary)
//   and what is wrong there: a missing file, an unknown camera model, a wrong number of
//   parameters, an image of a camera the cameras file lacks, a truncated file. *cameras is
//   unchanged then.
bool ReadColmapModel(const std::string& folder, std::vector<PhotoCameraSpec>* cameras, std::string* error);

// The two forms on their own, with the files named.
bool ReadColmapText(const std::string& camerasTxt, const std::string& imagesTxt, std::vector<PhotoCameraSpec>* cameras,
                    std::string* error);
bool ReadColmapBinary(const std::string& camerasBin, const std::string& imagesBin,
                      std::vector<PhotoCameraSpec>* cameras, std::string* error);

// Whether `folder` holds a COLMAP model in either form.
bool IsColmapModelFolder(const std::string& folder);

}  // namespace standalone
