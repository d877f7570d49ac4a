// The cameras' world to the model's world. A camera x = R·X + t of the cameras' world sees
// the model's point Y = s·Q·X + T at camera coordinates x = R·Qᵀ·(Y − T)/s + t; scaling the
// camera's space by s (which a pinhole's pixels do not see) gives x' = R·Qᵀ·Y + s·t − R·Qᵀ·T.
#include "standalone/cameras/camera_transform.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace standalone {

// Reads a similarity from text, splits it into scale, rotation and shift, and moves camera poses
// by it. ReadSimilarity only gathers the numbers; the geometric checks are all made here, and *out
// is written after the last of them, so a refused matrix leaves it unchanged. ApplySimilarity
// checks nothing itself and needs Q to be a rotation, since it uses Qᵀ as the inverse.
bool SimilarityFromMatrix(const double m[16], const std::string& what, Similarity* out, std::string* error) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) {
      *error = what + ": a number is not finite";
      return false;
    }
  if (m[12] != 0 || m[13] != 0 || m[14] != 0 || m[15] != 1) {
    *error = what + ": the last row must be 0 0 0 1";
    return false;
  }
  const double A[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
  const double det = A[0] * (A[4] * A[8] - A[5] * A[7]) - A[1] * (A[3] * A[8] - A[5] * A[6]) +
                     A[2] * (A[3] * A[7] - A[4] * A[6]);
  if (!(det > 0)) {
    *error = what + (det < 0 ? ": the matrix mirrors (negative determinant): not a similarity"
                             : ": the matrix flattens space (determinant 0): not a similarity");
    return false;
  }
  Similarity s;
  s.scale = std::cbrt(det);
  for (int i = 0; i < 9; ++i) s.Q[i] = A[i] / s.scale;
  if (!IsRotation(s.Q, 1e-5)) {
    *error = what + ": the upper 3 x 3 part is not a scale times a rotation (it shears or scales the axes unequally)";
    return false;
  }
  s.T[0] = m[3];
  s.T[1] = m[7];
  s.T[2] = m[11];
  *out = s;
  return true;
}

bool ReadSimilarity(const std::string& path, Similarity* out, std::string* error) {
  if (!IsInputFile(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::vector<double> numbers;
  int lineNumber = 0;
  // Stops after the line that brings the 17th number, enough to report "more" without reading a
  // long file to its end.
  for (std::string line; std::getline(in, line) && numbers.size() <= 16;) {
    ++lineNumber;
    line = line.substr(0, line.find('#'));
    // '\r' is blanked as well because the file is opened in binary mode and may have CRLF line
    // ends.
    for (char& c : line)
      if (c == ',' || c == '[' || c == ']' || c == '\t' || c == '\r') c = ' ';
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == ' ') {
        ++i;
        continue;
      }
      const std::size_t end = std::min(line.find(' ', i), line.size());
      const std::string word = line.substr(i, end - i);
      // strtod sets errno on a range error but never clears it. It also accepts "nan" and "inf",
      // which the finiteness test in SimilarityFromMatrix then refuses.
      errno = 0;
      char* stop = nullptr;
      const double v = std::strtod(word.c_str(), &stop);
      if (*stop != '\0' || errno == ERANGE) {
        *error = path + ":" + std::to_string(lineNumber) + ": \"" + word + "\" is not a number";
        return false;
      }
      numbers.push_back(v);
      i = end;
    }
  }
  if (numbers.size() != 16) {
    *error = path + ": expected 16 numbers (a 4 x 4 matrix, row by row), found " +
             (numbers.size() > 16 ? std::string("more") : std::to_string(numbers.size()));
    return false;
  }
  return SimilarityFromMatrix(numbers.data(), path, out, error);
}

void ApplySimilarity(const Similarity& s, PhotoCameraSpec* camera) {
  // The results go into locals first, because R points into the camera being changed.
  double RQt[9];
  const double* R = camera->pose.R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      RQt[3 * i + j] = R[3 * i] * s.Q[3 * j] + R[3 * i + 1] * s.Q[3 * j + 1] + R[3 * i + 2] * s.Q[3 * j + 2];
  double t[3];
  // With R and Q the identity, s = 2, T = (1, 0, 0) and t = (0, 0, 5), the new t is (-1, 0, 10).
  for (int i = 0; i < 3; ++i)
    t[i] = s.scale * camera->pose.t[i] - (RQt[3 * i] * s.T[0] + RQt[3 * i + 1] * s.T[1] + RQt[3 * i + 2] * s.T[2]);
  for (int i = 0; i < 9; ++i) camera->pose.R[i] = RQt[i];
  for (int i = 0; i < 3; ++i) camera->pose.t[i] = t[i];
  // An orthographic view has no division by depth to cancel the scale.
  camera->intrinsics.orthoWidth *= s.scale;
  camera->intrinsics.orthoHeight *= s.scale;
}

}  // namespace standalone
