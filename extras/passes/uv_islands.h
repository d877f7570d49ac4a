// UV islands of a layout: faces connected through shared layout map vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "extras/passes/face_fill.h"

// island[f] = the island number of face f, or -1 for a face not in `taken` (taken[f] != 0
// marks the faces to look at, size faceCount; their corner indices lie below vertCount, as
// FillFaceTaken makes sure). Two taken faces are in one island when a chain of
// taken faces joins them, each sharing at least one layout map vertex (by index) with the
// next: a seam (split map vertices) separates islands, faces that only touch at equal (u, v)
// with distinct map vertices are apart. Islands are numbered 0, 1, ... in the order of their
// first face. Union-find with path halving and union by size: linear in faces and vertices
// for all practical purposes. Answers false when the memory cannot be had.
bool LayoutIslands(const FillLayout& layout, const std::vector<std::uint8_t>& taken,
                   std::vector<int>* island);
