// What "check" looks for in a layout: flipped faces and faces overlapping one another.
#pragma once

#include <cstdint>
#include <vector>

#include "extras/passes/face_fill.h"

enum FaceProblem : std::uint8_t {
  kFaceFlipped = 1,      // the layout triangle is clockwise (v up)
  kFaceOverlapping = 2,  // its interior and another taken face's interior share a point
  kFaceOutside = 4,      // a corner has u or v outside 0..1
  kFaceTaken = 8,        // the fill placed the face (not set by FindFaceProblems)
};

// problems[f] = the FaceProblem bits of face f (0 for faces not in `taken`).
// - Geometry: corners are compared on a fixed grid of 2^-20 in u and v (clamped to +-2048),
//   in exact integer arithmetic, so shared corners stay shared and every decision is exact.
// - Flipped: signed area < 0. A zero-area face is neither flipped nor overlapping.
// - Overlapping: two faces of positive area overlap when no line through an edge of one of
//   them has the other on its far side or on it (separating axes); faces that only share an
//   edge or a corner, or only touch, do not. Stacked copies of a face do.
// - Candidate pairs come from a uniform grid over the faces' bounding boxes (about one cell
//   per face, cells at least the mean face size), each pair tested once, in the cell of the
//   lower-left corner of their boxes' overlap: linear in the face count for layouts of
//   faces of like size. The work is the faces' cell entries plus the pairs sharing a cell,
//   so faces far larger than the mean, or many faces heaped on one spot, cost more.
// taken[f] != 0 marks the faces to look at (size faceCount). threads: 0 = PassThreadCount();
// the result is the same for every count. Answers false when the memory cannot be had.
bool FindFaceProblems(const FillLayout& layout, const std::vector<std::uint8_t>& taken,
                      std::vector<std::uint8_t>* problems, int threads = 0);
