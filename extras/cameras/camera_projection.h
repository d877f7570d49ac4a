// The camera projection: photos from calibrated cameras projected into a mesh's own layout.
// For every texel the surface point under its centre; which cameras see it (a depth test
// against every occluder); the best camera per face with a smoothness term; one exposure gain
// per photo and channel; and the photos merged across the seams between cameras by one
// multiresolution spline. Pure: plain arrays in, plain arrays out.
#pragma once

#include <cstdint>
#include <vector>

#include "extras/cameras/projection_scene.h"

struct ProjectionInput {
  LayoutMesh mesh;
  const WorldTriangles* occluders = nullptr;  // every geometric node, the mesh included
  int occluderCount = 0;
  const ProjectionPhoto* photos = nullptr;
  int photoCount = 0;
  ProjectionSettings settings;
};

struct ProjectionResult {
  std::vector<std::int32_t> labels;  // per texel: the camera that won it before the merge, -1 none
  ProjectionFigures figures;
};

// Projects the photos into image: width x height 16-bit r, g, b, a, row 0 at the top (layout
// v = 0 at the bottom). Texels some camera sees are written with alpha 0xffff; every other
// texel is left as it was. The same bytes for any number of worker threads (MAPLOOM_THREADS).
// Answers false when memory runs out; image is then untouched.
bool ProjectPhotos(const ProjectionInput& input, int width, int height, std::uint16_t* image,
                   ProjectionResult* result);
