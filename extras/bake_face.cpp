// One face of the bake pass with the Extras' additions: mirrored faces drawn as their
// counter-clockwise twin, and coverage recorded for the passes after the bake.
#include "extras/bake_face.h"

#include "extras/passes/coverage_mask.h"

bool IsClockwise(const TexVertex* v) {
  const double a = (static_cast<double>(v[1].x) - v[0].x) * (static_cast<double>(v[2].y) - v[0].y) -
                   (static_cast<double>(v[2].x) - v[0].x) * (static_cast<double>(v[1].y) - v[0].y);
  return a < 0.0;
}

void ExtrasBakeFace::PlaceFace(TexVertex* corners) const {
  if (bakeMirrored && IsClockwise(corners)) {
    const TexVertex second = corners[1];
    corners[1] = corners[2];
    corners[2] = second;
  }
}

void ExtrasBakeFace::FaceDrawn(const TexVertex* corners) const {
  if (coverage) MarkTriangleCoverage(corners, coverage);
}

bool ExtrasBakeFace::BandCoverage(int imageHeight, PixelMask* mask) const {
  if (!coverage) return true;
  if (coverage->height != imageHeight) return false;
  *mask = PixelMask{coverage->covered.data(), coverage->width, coverage->height};
  return true;
}
