// What the Extras page adds to every face of the bake pass: mirrored faces filled, and the
// pixels drawn recorded for the passes after the bake (padding, transparent background).
#pragma once

#include "layout/render_hooks.h"

struct CoverageMask;

// Whether the layout triangle of these corners is wound clockwise, y up:
// A = (x1 - x0)(y2 - y0) - (x2 - x0)(y1 - y0) < 0, in double from the stored floats.
bool IsClockwise(const TexVertex* corners);

class ExtrasBakeFace final : public BakeFaceHook {
 public:
  // A clockwise layout triangle (A < 0) is drawn with corners 1 and 2 swapped: the same
  // triangle wound the other way, so it covers the same pixels under the same top-left rule
  // and shares its edges with its neighbours as any face does. A = 0 stays unfilled.
  bool bakeMirrored = false;
  // When set, every pixel a face is drawn on is marked here (for every pass).
  CoverageMask* coverage = nullptr;
  // Faces placed at pixel and texel centres (layout/bake_vertices.h).
  bool alignTexels = false;

  void PlaceFace(TexVertex* corners) const override;
  void FaceDrawn(const TexVertex* corners) const override;
  bool BandCoverage(int imageHeight, PixelMask* mask) const override;
  bool AlignsToTexels() const override { return alignTexels; }
  bool KeepsRows() const override { return true; }  // PlaceFace only swaps corners
};
