// The gaps between the islands of a tile, in texels: the smallest, and every pair closer
// than a given padding. The gap between two islands is the least distance between their
// faces clipped to the tile, measured in texel units of the width x height image (u times
// width, v times height); islands that touch or overlap are 0 apart.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "standalone/check/tile_faces.h"

namespace check {

struct GapResult {
  std::optional<IslandPair> closest;  // none: fewer than two islands in the tile
  std::vector<IslandPair> closer;     // pairs closer than minPadding, by a then b
  int islands = 0;                    // how many islands have outline faces in the tile
};

// outline[f] != 0 marks the faces an island's outline can run through: its border faces,
// and the faces the check fill found overlapping (an island lying within another's face
// has no border near the other's); faces the tile clips count too. Only those are
// compared, pairs found through a uniform grid over their clipped boxes within a search
// distance that starts at max(minPadding, 8) texels and grows fourfold until a pair is
// found. Answers false when the memory cannot be had.
bool FindIslandGaps(const LayoutInput& input, const std::vector<int>& island,
                    const std::vector<std::uint8_t>& outline, const TileFaces& tile, int width, int height,
                    double minPadding, GapResult* result);

}  // namespace check
