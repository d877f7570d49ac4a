// The multiresolution spline written literally, one pyramid operation after another: the
// reference that the fast SplineBlend must match bit for bit. Slow (every operation allocates
// a fresh image) and memory-hungry (about 85 bytes per pixel); used by tests and benchmarks.
#pragma once

#include "host/bitmap.h"

// Same contract and messages as SplineBlend (spline_blend.h).
int PlainSplineBlend(Bitmap* main, Bitmap* other);
