// Small measures of one layout face: whether it has area on the analysis grid, its areas in
// UV and in the world, and the UDIM tile of a corner.
#pragma once

#include <cmath>
#include <cstdint>

#include "host/geom.h"

namespace check {

// Whether the UV triangle has no area once its corners are snapped to the grid of 2^-20 in u
// and v (clamped to +-2048), the grid on which the check fill decides flipped and
// overlapping faces: such a face is neither. Exact (integer products in 128 bits).
bool ZeroUvArea(const Point3& a, const Point3& b, const Point3& c);

// Half the absolute cross product, in double precision.
double UvArea(const Point3& a, const Point3& b, const Point3& c);
double WorldArea(const Point3& a, const Point3& b, const Point3& c);

// The UDIM column or row of a coordinate: a value on a border belongs to the lower tile, and
// 0 to the first (tile 0 holds 0 <= x <= 1, tile k holds k < x <= k + 1). Negative values
// and values that are not finite answer -1 (no tile).
inline int UdimIndex(double x) {
  if (!(x >= 0) || !(x < 1e9)) return -1;
  if (x <= 1) return 0;
  return static_cast<int>(std::ceil(x)) - 1;
}

}  // namespace check
