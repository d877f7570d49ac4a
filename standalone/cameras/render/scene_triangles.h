// The test renderer's scene: every face of every geometric node in world space, with its
// layout coordinates and the texture image its material gives it.
#pragma once

#include <string>
#include <vector>

#include "standalone/runtime/scene.h"

namespace standalone {

struct SceneTriangle {
  double p[3][3];   // world positions of the corners
  float uv[3][2];   // layout coordinates (v up) of the corners; 0 without a layout channel
  int texture = -1; // index into RenderScene::textures; -1: no image (drawn mid grey)
  bool fromTarget = false;  // the face belongs to the node whose layout is checked
};

struct RenderScene {
  std::vector<SceneTriangle> triangles;
  std::vector<MemoryBitmap*> textures;  // borrowed from the scene
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // world bounds of every triangle
  double centre[3] = {0, 0, 0};
  double radius = 0;  // of the bounding sphere around the bounds' centre
};

// Gathers every geometric node below root; `target` (may be null) marks the faces of one
// node. A face's texture is its material's diffuse bitmap (a multi/sub-object material's
// sub-material by material ID); faces whose indices lie outside their arrays are skipped.
// False with *error when the scene has no face.
bool GatherScene(SceneNode& root, SceneNode* target, int channel, RenderScene* out, std::string* error);

// The texture's colour at layout position (u, v): bilinear between texel centres, the image
// repeated beyond 0..1 (row 0 at the top, v up). Mid grey without an image.
BMM_Color_64 SampleTexture(MemoryBitmap* texture, double u, double v);

}  // namespace standalone
