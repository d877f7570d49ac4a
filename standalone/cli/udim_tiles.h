// UDIM tiles of a layout: tile 1001 + u + 10 v for the unit square at (u, v), u from 0 to 9
// and v from 0. A face belongs to the tile of its layout centroid.
#pragma once

#include <vector>

#include "host/mesh.h"

namespace standalone {

struct UdimTile {
  int udim = 1001;
  std::vector<int> faces;  // the faces whose centroid lies in the tile, in mesh order
};

// The occupied tiles of `channel` in tile order. Faces whose centroid lies in no tile (u
// below 0 or from 10 on, v below 0, or not finite), or whose map face names a map vertex the
// channel lacks, are counted in *outside and left out of every tile. No tiles when the mesh
// lacks the channel's map faces.
std::vector<UdimTile> SplitIntoUdimTiles(const Mesh& mesh, int channel, long long* outside);

// The mesh of one tile: only the tile's faces (in the faces and in every channel's map
// faces), the layout channel moved by (-u, -v) into the unit square. Vertices, selection
// and the other channels' map vertices stay as they were.
Mesh TileMesh(const Mesh& mesh, int channel, const UdimTile& tile);

}  // namespace standalone
