// The UV islands of a layout (faces joined through shared map vertices) and the faces on an
// island's border (those with a side no other face of the island shares).
#pragma once

#include <cstdint>
#include <vector>

#include "standalone/check/layout_check.h"

namespace check {

// island[f] = the island of face f, numbered 0, 1, ... in the order of their first face; -1
// for a face with a corner index at or beyond mapVertCount. Union-find over the map
// vertices (path halving, union by size). Answers the island count, or -1 when the memory
// cannot be had.
int FindIslands(const LayoutInput& input, std::vector<int>* island);

// border[f] = 1 when face f has positive area (solid[f] != 0) and one of its sides (a pair
// of map vertices) is used by no other solid face: the faces the outline of an island runs
// along. Sides are counted per lower map vertex (a counting sort), so the work is linear.
// Answers false when the memory cannot be had.
bool FindBorderFaces(const LayoutInput& input, const std::vector<std::uint8_t>& solid,
                     std::vector<std::uint8_t>* border);

}  // namespace check
