// The similarity from the cameras' world to the model's world (a reconstruction has its own
// frame): a 4 × 4 matrix M = [s·Q  T; 0 0 0 1] with scale s > 0 and rotation Q, so that a
// point X of the cameras' world is M·X in the model's.
#pragma once

#include <string>
#include <vector>

#include "standalone/cameras/camera_spec.h"

namespace standalone {

struct Similarity {
  double scale = 1;
  double Q[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
  double T[3] = {0, 0, 0};
};

// Reads the matrix from a text file: 16 numbers row by row, separated by spaces, commas or
// line breaks, brackets ignored (so a JSON array of rows reads too), '#' starting a comment.
// - Answers false with a message naming the file (and the line, for a word that is not a
//   number) when there are not 16 numbers, the last row is not 0 0 0 1, or the upper 3 × 3
//   part is not a positive scale times a rotation (it shears, squashes or mirrors).
bool ReadSimilarity(const std::string& path, Similarity* out, std::string* error);

// The same from 16 numbers, row-major; `what` names them in the message.
bool SimilarityFromMatrix(const double m[16], const std::string& what, Similarity* out, std::string* error);

// The pose of a camera in the model's world, seeing the same pixels: R' = R·Qᵀ,
// t' = s·t − R·Qᵀ·T; an orthographic view's world size grows by s.
void ApplySimilarity(const Similarity& s, PhotoCameraSpec* camera);

}  // namespace standalone
