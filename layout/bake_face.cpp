// One face of the bake pass with a render hook's additions; see bake_face.h.
#include "layout/bake_face.h"

void DrawBakeFace(const BakeFaceHook* hook, Bitmap* image, const TexVertex* corners, Bitmap* texture, int alpha) {
  if (!hook) {
    DrawTexturedTriangle(image, corners, texture, alpha);
    return;
  }
  // Each corner keeps its own texture coordinates and depth, wherever the hook puts it.
  TexVertex placed[3] = {corners[0], corners[1], corners[2]};
  hook->PlaceFace(placed);
  DrawTexturedTriangle(image, placed, texture, alpha);
  hook->FaceDrawn(placed);
}

void BakeFaceCorners(const BakeFaceHook* hook, TexVertex* corners) {
  if (hook) hook->PlaceFace(corners);
}

bool BakeCoverageMask(const BakeFaceHook* hook, int imageHeight, PixelMask* mask) {
  *mask = PixelMask{};
  return !hook || hook->BandCoverage(imageHeight, mask);
}
