// Perspective-correct textured triangles: 1/z, u/z and v/z vary linearly across the image
// plane and every pixel divides by its own 1/z. Top-left coverage rule with sample points
// at integer coordinates; counter-clockwise triangles (y up) only.
//
// Numbers: every value held in the records below and every running value of a span is a
// 32-bit float, rounded when stored; the arithmetic inside one formula is done in double.
// Conversions to integers truncate toward zero.
#pragma once

#include "host/bitmap.h"

struct TexVertex {
  float x;  // destination column; pixel columns are sampled at integer x
  float y;  // destination row coordinate, y up: integer y lands in bitmap row height - 1 - y
  float z;  // depth, finite and non-zero
  float u;  // texture column coordinate, 0 to 1 across the width
  float v;  // texture row coordinate, 0 to 1 across the height, 0 at texture row 0
};

// How 1/z, u/z and v/z change across the image plane of one triangle.
struct TriangleGradients {
  // Computes the per-vertex values and their gradients from the three vertices in the
  // caller's order. A triangle of zero area gives non-finite gradients; no pixel of such a
  // triangle is ever drawn.
  explicit TriangleGradients(const TexVertex* vertices);

  float invZ[3];   // 1/z at vertex 0, 1, 2
  float uInvZ[3];  // u/z at vertex 0, 1, 2
  float vInvZ[3];  // v/z at vertex 0, 1, 2
  float invZPerX, invZPerY;
  float uInvZPerX, uInvZPerY;
  float vInvZPerX, vInvZPerY;
};

// One edge of a triangle, stepped row by row from its upper vertex to its lower one.
struct TriangleEdge {
  // Sets the edge up from vertices[top] (smaller y) to vertices[bottom] at the first row
  // whose integer y is not above the top vertex. The rows it covers are ceil(top y) to
  // ceil(bottom y) - 1; an edge with rowsLeft 0 is never drawn from or stepped, and its
  // other fields are then left 0.
  TriangleEdge(const TriangleGradients& gradients, const TexVertex* vertices, int top, int bottom);
  // Moves to the next row: x, 1/z, u/z, v/z by their per-row changes, row + 1, rowsLeft - 1
  // (each sum in double from the floats, rounded to float once; inline, it runs every row).
  void Step() {
    x = static_cast<float>(double{x} + xPerRow);
    ++row;
    --rowsLeft;
    invZ = static_cast<float>(double{invZ} + invZPerRow);
    uInvZ = static_cast<float>(double{uInvZ} + uInvZPerRow);
    vInvZ = static_cast<float>(double{vInvZ} + vInvZPerRow);
  }

  float x = 0;  // x of the edge at the current row
  float xPerRow = 0;
  int row = 0;  // current row (integer y)
  int rowsLeft = 0;
  float invZ = 0, invZPerRow = 0;  // at (x, row), and the change per row along the edge
  float uInvZ = 0, uInvZPerRow = 0;
  float vInvZ = 0, vInvZPerRow = 0;
};

// Draws the row of left.row from column ceil(left.x) up to, not including, ceil(right.x):
// every pixel takes the red, green and blue of the nearest texel of texture at its own
// perspective-divided (u, v), and the low 16 bits of alpha. Nothing is drawn when the span
// is empty. A texel read the texture refuses (outside it, or no pixel storage) keeps the
// texel before it in this span; black before the first one read.
// Per pixel: one division, one texel read, one destination write; nothing allocated.
void DrawTexturedSpan(Bitmap* destination, const TriangleGradients& gradients,
                      const TriangleEdge& left, const TriangleEdge& right, Bitmap* texture, int alpha);

// The destination and texture as the spans of one triangle reach them: each one's pixel
// storage where the host offers it (else null) and its size, asked once for all the spans.
struct SpanBitmaps {
  SpanBitmaps(Bitmap* destination, Bitmap* texture);
  Bitmap* destination;
  Bitmap* texture;
  BMM_Color_64* destinationPixels;
  const BMM_Color_64* texturePixels;
  int destinationWidth, destinationHeight;
  int textureWidth, textureHeight;
};
// DrawTexturedSpan(bitmaps.destination, gradients, left, right, bitmaps.texture, alpha).
void DrawTexturedSpan(const SpanBitmaps& bitmaps, const TriangleGradients& gradients, const TriangleEdge& left,
                      const TriangleEdge& right, int alpha);

// For drawing one triangle in bands of rows: the bitmap rows first <= row < last whose spans
// are drawn, and, when onSpan is set, whom to tell of each span drawn (its bitmap row and the
// edges it was drawn between).
struct TriangleRowRange {
  long long first, last;
  void (*onSpan)(void* context, long long bitmapRow, const TriangleEdge& left, const TriangleEdge& right);
  void* context;
};
// The walk of DrawTexturedTriangle(bitmaps.destination, vertices, bitmaps.texture, alpha),
// step for step, drawing only the spans on rows of the range and stopping at the first row
// below it.
void DrawTexturedTriangleRows(const SpanBitmaps& bitmaps, const TexVertex* vertices, int alpha,
                              const TriangleRowRange& rows);

// Fills the triangle of the three vertices in destination with texels of texture (nearest,
// no filtering), writing the low 16 bits of alpha into every pixel drawn.
// The caller keeps x within [0, width] and y within [0, height] of the destination, and u, v
// within [0, 1]; nothing is clipped or clamped here (pixels outside are refused by the
// bitmap, texels outside by the texture).
// Only counter-clockwise triangles are drawn: with A = (x1 - x0)(y2 - y0) - (x2 - x0)(y1 - y0),
// A > 0 fills and A <= 0 leaves the destination untouched.
// A pixel whose texel coordinate is not a finite number (z = 0 at a vertex) takes texel (0, 0).
void DrawTexturedTriangle(Bitmap* destination, const TexVertex* vertices, Bitmap* texture, int alpha);
