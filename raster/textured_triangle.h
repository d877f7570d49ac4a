// Perspective-correct textured triangles: 1/z, u/z and v/z vary linearly across the image
// plane and every pixel divides by its own 1/z. Top-left coverage rule with sample points
// at integer coordinates; counter-clockwise triangles (y up) only.
#pragma once

#include "host/bitmap.h"

struct TexVertex {
  float x;  // destination column; pixel columns are sampled at integer x
  float y;  // destination row coordinate, y up: integer y lands in bitmap row height - 1 - y
  float z;  // depth, finite and non-zero
  float u;  // texture column coordinate, 0 to 1 across the width
  float v;  // texture row coordinate, 0 to 1 across the height, 0 at texture row 0
};

// Fills the triangle of the three vertices in destination with texels of texture (nearest,
// no filtering), writing the low 16 bits of alpha into every pixel drawn.
// The caller keeps x within [0, width] and y within [0, height] of the destination, and u, v
// within [0, 1]; nothing is clipped or clamped here.
void DrawTexturedTriangle(Bitmap* destination, const TexVertex* vertices, Bitmap* texture, int alpha);
