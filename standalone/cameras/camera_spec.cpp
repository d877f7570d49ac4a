// Rotations of camera poses: unit quaternion to matrix and back (the larger-diagonal-first
// branch keeps the division well away from 0), the test that a matrix is a rotation, and the
// test that an input path is a file to read.
#include "standalone/cameras/camera_spec.h"

#include <cmath>
#include <filesystem>

namespace standalone {

// Converts camera rotations between quaternions and matrices and checks matrices and paths before
// others rely on them. Matrices are row-major, entry (r, c) at 3·r + c, and quaternions are
// ordered w, x, y, z. The two conversions undo each other up to the quaternion's length and sign.
// No function keeps state, and failure is told by the return value.
bool RotationFromQuaternion(const double q[4], double R[9]) {
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // Written as !(n > 0) so that a NaN length fails too. R is not touched on failure.
  if (!(n > 0) || !std::isfinite(n)) return false;
  const double w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
  R[0] = 1 - 2 * (y * y + z * z);
  R[1] = 2 * (x * y - w * z);
  R[2] = 2 * (x * z + w * y);
  R[3] = 2 * (x * y + w * z);
  R[4] = 1 - 2 * (x * x + z * z);
  R[5] = 2 * (y * z - w * x);
  R[6] = 2 * (x * z - w * y);
  R[7] = 2 * (y * z + w * x);
  R[8] = 1 - 2 * (x * x + y * y);
  return true;
}

void QuaternionFromRotation(const double R[9], double q[4]) {
  const double trace = R[0] + R[4] + R[8];
  double w, x, y, z;
  // Here 1 + trace equals 4·w², so s = 4·w is above 2 and the divisions are well conditioned.
  if (trace > 0) {
    const double s = 2 * std::sqrt(1 + trace);
    w = s / 4;
    x = (R[7] - R[5]) / s;
    y = (R[2] - R[6]) / s;
    z = (R[3] - R[1]) / s;
  } else if (R[0] > R[4] && R[0] > R[8]) {
    // With R[0] the largest diagonal entry, the root holds 4·x². For the diagonal 1, -1, -1 the
    // trace is -1, s = 2·√4 = 4, and the result is x = 1 with the rest 0.
    const double s = 2 * std::sqrt(1 + R[0] - R[4] - R[8]);
    w = (R[7] - R[5]) / s;
    x = s / 4;
    y = (R[1] + R[3]) / s;
    z = (R[2] + R[6]) / s;
  } else if (R[4] > R[8]) {
    const double s = 2 * std::sqrt(1 + R[4] - R[0] - R[8]);
    w = (R[2] - R[6]) / s;
    x = (R[1] + R[3]) / s;
    y = s / 4;
    z = (R[5] + R[7]) / s;
  } else {
    const double s = 2 * std::sqrt(1 + R[8] - R[0] - R[4]);
    w = (R[3] - R[1]) / s;
    x = (R[2] + R[6]) / s;
    y = (R[5] + R[7]) / s;
    z = s / 4;
  }
  // q and -q are the same rotation; flipping all four signs together gives w ≥ 0.
  const double sign = w < 0 ? -1 : 1;
  q[0] = sign * w;
  q[1] = sign * x;
  q[2] = sign * y;
  q[3] = sign * z;
}

bool IsInputFile(const std::string& path, std::string* error) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::is_regular_file(status)) return true;
  *error = path + (std::filesystem::exists(status) ? ": not a regular file" : ": no such file");
  return false;
}

bool IsRotation(const double R[9], double tolerance) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double dot = R[i] * R[j] + R[3 + i] * R[3 + j] + R[6 + i] * R[6 + j];
      // The negated comparison also refuses NaN entries.
      if (!(std::fabs(dot - (i == j ? 1 : 0)) <= tolerance)) return false;
    }
  const double det = R[0] * (R[4] * R[8] - R[5] * R[7]) - R[1] * (R[3] * R[8] - R[5] * R[6]) +
                     R[2] * (R[3] * R[7] - R[4] * R[6]);
  // Perpendicular unit columns still allow a mirror, whose determinant is -1.
  return std::fabs(det - 1) <= tolerance;
}

}  // namespace standalone
