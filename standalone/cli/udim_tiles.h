// UDIM tiles of a layout: tile 1001 + u + 10 v for the unit square at (u, v), u from 0 to 9
// and v from 0. A face belongs to the tile of its layout centroid.
#pragma once

#include <vector>

#include "host/mesh.h"

namespace standalone {

struct UdimTile {
  int udim = 1001;
  // The mesh with only this tile's faces, the layout channel moved by (-u, -v) into the unit
  // square. Vertices, selection and the other channels stay as they were.
  Mesh mesh;
};

// The occupied tiles of `channel` in tile order. Faces whose centroid lies in no tile (u
// below 0 or from 10 on, v below 0, or not finite), or whose map face names a map vertex the
// channel lacks, are counted in *outside and left out of every tile. No tiles when the mesh
// lacks the channel's map faces.
std::vector<UdimTile> SplitIntoUdimTiles(const Mesh& mesh, int channel, long long* outside);

}  // namespace standalone
