// What every walk of the textured-triangle rasteriser decides before it steps an edge: whether
// the triangle is drawn at all, and the order of its vertices from top to bottom with the side
// the middle one lies on. DrawTexturedTriangle, its banded form and the coverage mask that
// records its pixels all take these from here, so they can never disagree about a triangle.
#pragma once

#include "raster/textured_triangle.h"

// Whether the triangle is drawn: A = (x1 - x0)(y2 - y0) - (x2 - x0)(y1 - y0) > 0.
// Clockwise and zero-area triangles are never drawn. The walk leaves them empty in exact
// arithmetic only: with its float edges, a sliver (a collapsed face of a layout) can still get
// a one-pixel span, and with a zero area its gradients are not finite, so that pixel would show
// texel (0, 0). Written so that a NaN area is not drawn either.
inline bool TriangleIsDrawn(const TexVertex* v) {
  const double area = (double{v[1].x} - v[0].x) * (double{v[2].y} - v[0].y) -
                      (double{v[2].x} - v[0].x) * (double{v[1].y} - v[0].y);
  return area > 0.0;
}

struct TriangleOrder {
  int top, middle, bottom;  // vertex numbers, smallest y first
  bool middleOnRight;       // the middle vertex's edges form the right side
};

// Sorts top (smallest y) to bottom. Every comparison is strict; the keys decide on which side
// the middle vertex is taken to lie: on the right exactly when (top, middle, bottom) is a
// rotation of (0, 1, 2). For a clockwise triangle that guess is wrong, the left edge never
// lies left of the right one, and every span is empty.
inline TriangleOrder SortTriangle(const TexVertex* v) {
  const float y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
  int top, middle, bottom, middleKey, bottomKey;
  if (y0 < y1) {
    if (y2 < y0) {
      top = 2, middle = 0, bottom = 1, middleKey = 0, bottomKey = 1;
    } else if (y1 < y2) {
      top = 0, middle = 1, bottom = 2, middleKey = 1, bottomKey = 2;
    } else {
      top = 0, middle = 2, bottom = 1, middleKey = 2, bottomKey = 1;
    }
  } else {
    if (y2 < y1) {
      top = 2, middle = 1, bottom = 0, middleKey = 1, bottomKey = 0;
    } else if (y0 < y2) {
      top = 1, middle = 0, bottom = 2, middleKey = 3, bottomKey = 2;
    } else {
      top = 1, middle = 2, bottom = 0, middleKey = 2, bottomKey = 3;
    }
  }
  return TriangleOrder{top, middle, bottom, bottomKey > middleKey};
}
