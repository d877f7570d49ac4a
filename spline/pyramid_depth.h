// How deep the spline's pyramids go for a bitmap of a given size.
#pragma once

// The top level N of the pyramids (levels 0 ... N, so N + 1 levels) for a width x height
// bitmap: halving stops at an odd side (that level is the top), after a halving that leaves a
// side of 1 or less, and at level 7. 640 x 480 gives 5, 1024 x 1024 gives 7, any odd side 0.
// - width and height at least 1.
int SplineTopLevel(int width, int height);
