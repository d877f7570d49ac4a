// The plain data the camera projection works on: the mesh to texture with its layout, the
// geometry that can hide it, the photos with their cameras, and the pass's settings.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/bitmap.h"
#include "host/photo_cameras.h"

class BandWorkers;

// Triangles in world space. positions: 3 floats per vertex; faces: 3 vertex indices per face.
struct WorldTriangles {
  const float* positions = nullptr;
  int vertexCount = 0;
  const int* faces = nullptr;
  int faceCount = 0;
};

// The mesh whose layout is filled: its world triangles and, per face, three layout vertices
// (u, v per vertex; v grows upward). Faces whose indices lie outside their arrays are skipped.
struct LayoutMesh {
  WorldTriangles world;
  const float* uvs = nullptr;
  int uvCount = 0;
  const int* uvFaces = nullptr;  // 3 per face, world.faceCount faces
};

// One photo in the pass's own form: per pixel r, g, b and whether it may be used (alpha at
// least half and the mask non-zero), row 0 at the top. A photo whose every channel is an 8-bit
// value times 257 (as 8-bit image files are read) is kept in 8 bits, losing nothing, in half
// the memory. A photo the host keeps in 8 bits is read where it lies (Borrow), not copied.
struct ProjectionPhoto {
  CameraIntrinsics intrinsics;
  CameraPose pose;
  int width = 0, height = 0;
  bool eightBit = false;
  std::vector<std::uint8_t> rgba8;    // eightBit, copied: r, g, b, usable (0 or 0xff) per pixel
  std::vector<std::uint16_t> rgba16;  // otherwise: r, g, b, usable (0 or 0xffff) per pixel
  const std::uint8_t* borrowed = nullptr;      // eightBit, borrowed: r, g, b, alpha per pixel
  const std::uint8_t* borrowedMask = nullptr;  // with it, when there is a mask: red first per pixel

  const std::uint8_t* Pixels8() const { return borrowed ? borrowed : rgba8.data(); }
  bool Usable(std::size_t pixel) const {
    if (!eightBit) return rgba16[4 * pixel + 3] >= 0x8000;
    return Pixels8()[4 * pixel + 3] >= 0x80 && (!borrowedMask || borrowedMask[4 * pixel] != 0);
  }

  // Fills the photo from a 64-bit image and an optional mask of the same size (red non-zero
  // = usable), its rows shared out among the workers when given. Answers false when memory
  // runs out.
  bool Assign(const CameraIntrinsics& k, const CameraPose& p, int w, int h, const BMM_Color_64* pixels,
              const BMM_Color_64* mask, BandWorkers* workers = nullptr);
  // Reads the photo from 8-bit r, g, b, a pixels (alpha 0x80 or more: usable) and an optional
  // 8-bit mask (red non-zero: usable) that stay valid and unchanged while the photo is used.
  void Borrow(const CameraIntrinsics& k, const CameraPose& p, int w, int h, const std::uint8_t* pixels,
              const std::uint8_t* mask);
};

struct ProjectionSettings {
  bool occlusion = true;     // depth test against every occluder
  bool levelling = true;     // one exposure gain per photo and channel
  double smoothness = 0.25;  // the cost of a label change between neighbouring faces (0: none)
  bool merge = true;         // the multiresolution spline across label seams
};

// What the pass found, beside the image.
struct ProjectionFigures {
  std::vector<long long> cameraTexels;       // per camera: texels it won
  std::vector<std::array<double, 3>> gains;  // per camera: r, g, b gain
  int faces = 0, facesUnseen = 0;
  long long texels = 0, texelsUnseen = 0;
  double seamStepBefore = 0, seamStepAfter = 0;
  long long seamPairs = 0;
  bool levelled = false;
  std::vector<std::pair<const char*, double>> timings;
};
