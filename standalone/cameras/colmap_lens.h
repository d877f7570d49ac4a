// Internal to the COLMAP readers: the camera models by name and number, and the lens of a
// camera from the model's parameter list.
#pragma once

#include <string>
#include <vector>

#include "host/photo_cameras.h"

namespace standalone {

struct ColmapLensModel {
  CameraModel model;
  const char* name;
  int id;          // the model's number in the binary files
  int parameters;  // how many parameters follow width and height
};

// The model of that name or number, or null for one Maploom does not read.
const ColmapLensModel* ColmapLensByName(const std::string& name);
const ColmapLensModel* ColmapLensById(int id);

// "SIMPLE_PINHOLE, PINHOLE, SIMPLE_RADIAL, RADIAL or OPENCV".
std::string ColmapLensNames();

// Why a model name or number cannot be read: one of COLMAP's other models (named), or none.
std::string UnsupportedColmapLens(const std::string& nameOrNumber);

// The lens of a width × height camera of `model` with its parameters (as many as the model
// has). False with *why when a size or parameter is out of range: sizes 1 to 65535, focal
// lengths positive, every number finite.
bool ColmapLens(const ColmapLensModel& model, long long width, long long height, const std::vector<double>& params,
                CameraIntrinsics* lens, std::string* why);

}  // namespace standalone
