// One face of the bake pass with what the Extras page adds to it: mirrored faces filled, and
// the pixels drawn recorded for the passes after the bake (padding, transparent background).
#pragma once

#include "raster/row_band_raster.h"
#include "raster/textured_triangle.h"

struct CoverageMask;

struct BakeExtras {
  // A clockwise layout triangle (A < 0) is drawn with corners 1 and 2 swapped: the same
  // triangle wound the other way, so it covers the same pixels under the same top-left rule
  // and shares its edges with its neighbours as any face does. A = 0 stays unfilled.
  bool bakeMirrored = false;
  // When set, every pixel a face is drawn on is marked here (for every pass).
  CoverageMask* coverage = nullptr;
};

// Whether the layout triangle of these corners is wound clockwise, y up:
// A = (x1 - x0)(y2 - y0) - (x2 - x0)(y1 - y0) < 0, in double from the stored floats.
bool IsClockwise(const TexVertex* corners);

// DrawTexturedTriangle(image, corners, texture, alpha) with the additions of extras; with
// extras null (or every addition off) exactly that call.
void DrawBakeFace(const BakeExtras* extras, Bitmap* image, const TexVertex* corners, Bitmap* texture,
                  int alpha);

// For the bake pass on several threads, which draws the faces itself in bands of rows: the
// corners DrawBakeFace would draw (turned in place when it would swap them), and the
// coverage it would record as a mask of the image's rows (no bytes when none is recorded).
// Answers false when the bands cannot record it (a mask of another height than the image).
void BakeFaceCorners(const BakeExtras* extras, TexVertex* corners);
bool BakeCoverageMask(const BakeExtras* extras, int imageHeight, PixelMask* mask);
