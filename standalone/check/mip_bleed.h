// The first mip level at which two islands of a tile bleed into each other, and the share of
// the tile's texels a face covers.
//
// At level m the tile's image is ceil(W / 2^m) x ceil(H / 2^m) texels; a texel belongs to an
// island when its open square holds a point of one of the island's solid faces; two islands
// bleed at level m when a texel of one and a texel of the other are the same texel or
// 8-connected neighbours, so that bilinear filtering mixes them. Parts of faces outside the
// tile are clipped away.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "standalone/check/tile_faces.h"

namespace check {

struct BleedResult {
  std::optional<int> level;          // none: at most one island has texels in the tile
  std::pair<int, int> islands{-1, -1};  // a bleeding pair at that level (a < b)
};

// island[f] is face f's island. skipBelow: the levels below it need not be looked at (the
// caller knows they cannot bleed); each level from there on is found by rasterising the
// faces, or, when its texels are exactly 2 x 2 (or 1 x 2, 2 x 1) texels of the level below,
// from that level (the same answer, as a solid face meeting a texel meets one of its parts).
// Answers false when the working memory cannot be had.
bool FirstBleedingLevel(const LayoutInput& input, const std::vector<int>& island, const TileFaces& tile, int width,
                        int height, int skipBelow, BleedResult* result);

// The plain reference of the above: every level rasterised from the faces, none skipped.
bool FirstBleedingLevelByRaster(const LayoutInput& input, const std::vector<int>& island, const TileFaces& tile,
                                int width, int height, BleedResult* result);

// How many texels of the width x height grid of the tile have their centre in a face.
// Answers -1 when the memory cannot be had.
long long CentreCoveredTexels(const LayoutInput& input, const TileFaces& tile, int width, int height);

// The texel size of level m of a side: ceil(side / 2^m).
inline int LevelSide(int side, int m) {
  return m >= 31 ? 1 : static_cast<int>((static_cast<long long>(side) + (1LL << m) - 1) >> m);
}

}  // namespace check
