// Wide and anti-aliased strokes for the wireframe and tick passes.
#pragma once

#include "host/bitmap.h"

constexpr int kMaxStrokeWidth = 16;

struct StrokeStyle {
  int width = 1;           // pixels, clamped to 1..kMaxStrokeWidth
  bool antialias = false;  // coverage-based alpha instead of whole pixels
  bool wrap = true;        // wrap mode (pixels leaving the image re-enter opposite); false: clip
};

// Width 1 without anti-aliasing is exactly DrawLine(x0, y0, x1, y1, r, g, b, image, wrap).
// Otherwise the stroke is the capsule (round caps) of diameter `width` around the segment
// between the centres of pixels (x0, y0) and (x1, y1), moved by half a pixel right and down
// for an even width so that it lies on pixel edges and stays crisp along the axes:
// - d = the distance from a pixel's centre to that segment, in doubles: d^2 is the least of
//   the squared distances to its two ends and, where the centre projects strictly inside
//   it, cross^2 / length^2 (cross: of the segment and the centre from its start);
// - coverage = 1 when d^2 <= (width / 2)^2 without anti-aliasing (else 0); with
//   anti-aliasing clamp(width / 2 + 1/2 - sqrt(d^2), 0, 1), the box-filtered coverage of a
//   straight edge;
// - each covered pixel gets (r, g, b) (low 16 bits of each) with alpha
//   trunc(coverage * 65535 + 0.5), composited "over" what is below (extras::Over, straight
//   alpha, 16 bit), each pixel once per stroke;
// - wrap mode: a pixel of the stroke at (x, y) outside the image lands at (x mod W, y mod H)
//   (it re-enters on the opposite side); a stroke wider than the image can then composite
//   one pixel more than once. Clip mode drops it.
// Reads and writes the image in runs of a row. The pixels it touches grow with the stroke's
// area, never with its bounding box. StrokeBatch (stroke_batch.h) draws many strokes with
// the same result, on threads.
void DrawStroke(Bitmap* image, int x0, int y0, int x1, int y1, int r, int g, int b, const StrokeStyle& style);
