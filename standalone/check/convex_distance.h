// The distance between two convex polygons in the plane: 0 when they meet (touching counts),
// else the least distance from a corner of one to a side of the other.
#pragma once

#include "standalone/check/texel_cover.h"

namespace check {

// p: n corners, q: m corners, each in order around the polygon (either winding), n, m >= 1.
double ConvexDistance(const TexelPoint* p, int n, const TexelPoint* q, int m);

// Clips the triangle to the rectangle 0 <= x <= width, 0 <= y <= height (Sutherland and
// Hodgman, one side at a time); out must hold 7 points. Answers the corner count, 0 when
// nothing of the triangle lies inside.
int ClipToRectangle(const TexelPoint* triangle, double width, double height, TexelPoint* out);

}  // namespace check
