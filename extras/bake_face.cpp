// One face of the bake pass with the Extras' additions: mirrored faces drawn as their
// counter-clockwise twin, and coverage recorded for the passes after the bake.
#include "extras/bake_face.h"

#include "extras/passes/coverage_mask.h"

bool IsClockwise(const TexVertex* v) {
  const double a = (static_cast<double>(v[1].x) - v[0].x) * (static_cast<double>(v[2].y) - v[0].y) -
                   (static_cast<double>(v[2].x) - v[0].x) * (static_cast<double>(v[1].y) - v[0].y);
  return a < 0.0;
}

void DrawBakeFace(const BakeExtras* extras, Bitmap* image, const TexVertex* corners, Bitmap* texture,
                  int alpha) {
  if (!extras) {
    DrawTexturedTriangle(image, corners, texture, alpha);
    return;
  }
  // Each corner keeps its own texture coordinates and depth, so the swapped triangle shows
  // the same texture the right way round.
  TexVertex swapped[3];
  const TexVertex* drawn = corners;
  if (extras->bakeMirrored && IsClockwise(corners)) {
    swapped[0] = corners[0];
    swapped[1] = corners[2];
    swapped[2] = corners[1];
    drawn = swapped;
  }
  DrawTexturedTriangle(image, drawn, texture, alpha);
  if (extras->coverage) MarkTriangleCoverage(drawn, extras->coverage);
}

bool BakeCoverageMask(const BakeExtras* extras, int imageHeight, PixelMask* mask) {
  *mask = PixelMask{};
  if (!extras || !extras->coverage) return true;
  CoverageMask& coverage = *extras->coverage;
  if (coverage.height != imageHeight) return false;
  *mask = PixelMask{coverage.covered.data(), coverage.width, coverage.height};
  return true;
}

void BakeFaceCorners(const BakeExtras* extras, TexVertex* corners) {
  if (extras && extras->bakeMirrored && IsClockwise(corners)) {
    const TexVertex second = corners[1];
    corners[1] = corners[2];
    corners[2] = second;
  }
}
