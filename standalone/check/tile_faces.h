// The faces each texture tile holds: the unit square alone, or every UDIM tile a face
// reaches, each with the solid faces whose bounding box meets the inside of the tile.
#pragma once

#include <cstdint>
#include <vector>

#include "standalone/check/layout_check.h"
#include "standalone/check/texel_cover.h"

namespace check {

struct TileFaces {
  int column = 0, row = 0;  // the tile's unit square starts at u = column, v = row
  int Udim() const { return 1001 + column + 10 * row; }
  std::vector<int> faces;  // in face order
};

// solid[f] != 0 marks the faces to place (positive area, in an island). Without udim: one
// tile, the unit square (present even when empty). With udim: the occupied tiles of
// columns 0..9 and rows 0..99, in UDIM order. Answers false when the memory cannot be had.
bool FacesByTile(const LayoutInput& input, const std::vector<std::uint8_t>& solid, bool udim,
                 std::vector<TileFaces>* tiles);

// Face f's corners in the texel units of the tile at a grid of columns x rows:
// x = (u - column) * columns, y = (v - row) * rows.
inline void TileTexelCorners(const LayoutInput& in, int f, const TileFaces& tile, int columns, int rows,
                             TexelPoint* corners) {
  for (int k = 0; k < 3; ++k) {
    const Point3& p = in.mapVerts[in.mapFaces[f].t[k]];
    corners[k].x = (static_cast<double>(p.x) - tile.column) * columns;
    corners[k].y = (static_cast<double>(p.y) - tile.row) * rows;
  }
}

}  // namespace check
