// Faces into tiles by their bounding boxes: a count per tile, then the lists.
#include "standalone/check/tile_faces.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace check {
namespace {

// Ten columns keep the tile numbers unique: column 9 of row 0 is 1010 and column 0 of row 1 is
// 1011.
constexpr int kUdimColumns = 10, kUdimRows = 100;

// The tiles k with k < max and k + 1 > min, within 0..limit-1.
void TileRange(double lo, double hi, int limit, int* first, int* last) {
  *first = static_cast<int>(std::clamp(std::floor(lo), 0.0, double(limit)));
  *last = static_cast<int>(std::clamp(std::ceil(hi), 0.0, double(limit))) - 1;
}

}  // namespace

bool FacesByTile(const LayoutInput& in, const std::vector<std::uint8_t>& solid, bool udim,
                 std::vector<TileFaces>* tiles) {
  try {
    tiles->clear();
    if (!udim) tiles->push_back(TileFaces{});
    // The positions stay good while tiles are only appended; the sort moves them, so it waits
    // until every face is placed.
    std::map<int, std::size_t> index;  // udim -> position in *tiles
    for (std::size_t f = 0; f < solid.size(); ++f) {
      if (!solid[f]) continue;
      const TVFace& t = in.mapFaces[f];
      double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
      for (int k = 0; k < 3; ++k) {
        const Point3& p = in.mapVerts[t.t[k]];
        lo[0] = std::min(lo[0], double(p.x));
        hi[0] = std::max(hi[0], double(p.x));
        lo[1] = std::min(lo[1], double(p.y));
        hi[1] = std::max(hi[1], double(p.y));
      }
      int c0, c1, r0, r1;
      // A face over u = 1.9..2.1 gets columns 1 and 2, while one ending exactly at u = 1 stays in
      // column 0. A face wholly beyond the limit gets an empty range and joins no tile: without
      // udim, u = 1.2..1.5 gives first 1 and last 0.
      TileRange(lo[0], hi[0], udim ? kUdimColumns : 1, &c0, &c1);
      TileRange(lo[1], hi[1], udim ? kUdimRows : 1, &r0, &r1);
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          if (!udim) {
            (*tiles)[0].faces.push_back(static_cast<int>(f));
            continue;
          }
          const int key = 1001 + c + 10 * r;
          // If the tile is new, the size taken here is the position it gets from the push_back
          // that follows.
          auto [it, added] = index.emplace(key, tiles->size());
          if (added) tiles->push_back(TileFaces{c, r, {}});
          (*tiles)[it->second].faces.push_back(static_cast<int>(f));
        }
    }
    if (udim)
      std::sort(tiles->begin(), tiles->end(), [](const TileFaces& a, const TileFaces& b) { return a.Udim() < b.Udim(); });
  } catch (...) {
    // A failure part way leaves an empty list rather than tiles with some of their faces.
    tiles->clear();
    return false;
  }
  return true;
}

}  // namespace check
