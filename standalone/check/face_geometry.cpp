// Face measures: the snapped orientation test for zero area and the two triangle areas.
#include "standalone/check/face_geometry.h"

#include "extras/passes/uv_grid.h"

namespace check {

// Measures a triangle by an exact integer zero test on its snapped UV corners and by
// floating-point areas in UV and in space. Snapped values reach 2^31 in size, so a product of two
// differences can reach 2^64, too much for 64 bits.
bool ZeroUvArea(const Point3& a, const Point3& b, const Point3& c) {
  const std::int64_t ax = Snap(a.x), ay = Snap(a.y), bx = Snap(b.x), by = Snap(b.y), cx = Snap(c.x),
                     cy = Snap(c.y);
  const __int128 area = __int128{bx - ax} * (cy - ay) - __int128{by - ay} * (cx - ax);
  return area == 0;
}

double UvArea(const Point3& a, const Point3& b, const Point3& c) {
  // Widening the first operand makes each subtraction run in double precision.
  const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, vx = double(c.x) - a.x, vy = double(c.y) - a.y;
  return 0.5 * std::fabs(ux * vy - uy * vx);
}

double WorldArea(const Point3& a, const Point3& b, const Point3& c) {
  const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
  const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  return 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
}

}  // namespace check
