// One face of the bake pass with what a render hook adds to it (layout/render_hooks.h): with
// no hook exactly DrawTexturedTriangle, else the hook's placement of the corners and its
// record of the pixels drawn.
#pragma once

#include "layout/render_hooks.h"
#include "raster/row_band_raster.h"
#include "raster/textured_triangle.h"

// DrawTexturedTriangle(image, corners, texture, alpha) at the corners the hook places, which
// then hears of it (FaceDrawn); with hook null exactly that call.
void DrawBakeFace(const BakeFaceHook* hook, Bitmap* image, const TexVertex* corners, Bitmap* texture, int alpha);

// For the bake pass on several threads, which draws the faces itself in bands of rows: the
// corners DrawBakeFace would draw (placed in place), and the mask the bands mark the drawn
// pixels in (no bytes when nothing is recorded). BakeCoverageMask answers false when the
// bands cannot record what the hook records.
void BakeFaceCorners(const BakeFaceHook* hook, TexVertex* corners);
bool BakeCoverageMask(const BakeFaceHook* hook, int imageHeight, PixelMask* mask);
