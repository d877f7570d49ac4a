// The depth rule of the spline's pyramids.
#include "spline/pyramid_depth.h"

int SplineTopLevel(int width, int height) {
  constexpr int kLimit = 7;  // at most eight levels
  for (int k = 0;; ++k) {
    if (width % 2 != 0 || height % 2 != 0) return k;
    width /= 2;
    height /= 2;
    if (width <= 1 || height <= 1) return k + 1;
    if (k + 1 == kLimit) return kLimit;
  }
}
