// Island gaps: the outline faces of the tile clipped to it, a uniform grid over their boxes
// (counting sort into cells), and for each piece the pieces of other islands in the cells
// around it within the search distance, measured exactly by ConvexDistance.
#include "standalone/check/island_gaps.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "standalone/check/convex_distance.h"

namespace check {
namespace {

// Finds how close the islands of one tile come to each other, in texels. CutPieces clips the
// relevant faces to the tile and stores them as convex pieces; PairsWithin sorts these into a grid
// and records the least distance of each island pair under a search reach. FindIslandGaps repeats
// that search with a growing reach until some pair turns up, then picks the closest pair and those
// under the padding.
struct Piece {
  int island = 0;
  int first = 0, count = 0;  // corners in the shared corner list
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box
};

// Pieces refer to their corners by index, not by pointer, so the corner list may reallocate while
// it grows.
struct Pieces {
  std::vector<Piece> pieces;
  std::vector<TexelPoint> corners;
};

// Shoelace formula; the absolute value makes the winding irrelevant.
double PolygonArea(const TexelPoint* p, int n) {
  double twice = 0;
  for (int i = 0; i < n; ++i) twice += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
  return 0.5 * std::fabs(twice);
}

void CutPieces(const LayoutInput& in, const std::vector<int>& island, const std::vector<std::uint8_t>& outline,
               const TileFaces& tile, int width, int height, Pieces* out) {
  for (const int f : tile.faces) {
    TexelPoint t[3], clipped[7];
    TileTexelCorners(in, f, tile, width, height, t);
    const bool inside = std::all_of(t, t + 3, [&](const TexelPoint& p) {
      return p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height;
    });
    // An inner face is needed only if marked as outline. A face that crosses the tile's edge is
    // kept regardless, because the cut gives its island a new side there.
    if (inside && !outline[static_cast<std::size_t>(f)]) continue;
    const int n = ClipToRectangle(t, width, height, clipped);
    // A face that only touches the tile along a side or at a corner clips to something without
    // area and is dropped.
    if (n < 3 || !(PolygonArea(clipped, n) > 0)) continue;
    Piece piece;
    piece.island = island[static_cast<std::size_t>(f)];
    piece.first = static_cast<int>(out->corners.size());
    piece.count = n;
    piece.x0 = piece.y0 = INFINITY;
    piece.x1 = piece.y1 = -INFINITY;
    for (int k = 0; k < n; ++k) {
      out->corners.push_back(clipped[k]);
      piece.x0 = std::min(piece.x0, clipped[k].x);
      piece.y0 = std::min(piece.y0, clipped[k].y);
      piece.x1 = std::max(piece.x1, clipped[k].x);
      piece.y1 = std::max(piece.y1, clipped[k].y);
    }
    out->pieces.push_back(piece);
  }
}

// A lower bound for ConvexDistance, since each polygon lies within its box; this lets PairsWithin
// skip exact measurements.
double BoxDistance(const Piece& a, const Piece& b) {
  const double dx = std::max({0.0, a.x0 - b.x1, b.x0 - a.x1});
  const double dy = std::max({0.0, a.y0 - b.y1, b.y0 - a.y1});
  return std::sqrt(dx * dx + dy * dy);
}

// Every pair of islands closer than `reach`, with its least distance, into `found`.
void PairsWithin(const Pieces& all, double reach, int width, int height,
                 std::unordered_map<std::uint64_t, double>* found) {
  const std::vector<Piece>& pieces = all.pieces;
  double extent = 0;
  for (const Piece& p : pieces) extent += (p.x1 - p.x0) + (p.y1 - p.y0);
  // Cells no smaller than the reach or the mean piece, and about one per piece at most.
  const double fewest = std::sqrt(double(width) * height / double(pieces.size()));
  // The middle term is the mean box side: boxes of 10 x 6 and 20 x 4 give 40 / 4 = 10. For four
  // small pieces in a 1024 x 1024 image the last term is 512, giving a 2 x 2 grid.
  const double cell = std::max({reach, extent / (2.0 * pieces.size()), fewest});
  const int cols = static_cast<int>(std::clamp(std::ceil(width / cell), 1.0, 65536.0));
  const int rows = static_cast<int>(std::clamp(std::ceil(height / cell), 1.0, 65536.0));
  const double sx = cols / double(width), sy = rows / double(height);
  // The clamp puts a box edge lying on the far border into the last cell, and keeps boxes grown
  // past the image within the grid.
  auto cellOf = [](double v, double scale, int n) { return std::clamp(static_cast<int>(v * scale), 0, n - 1); };

  std::vector<std::size_t> start(static_cast<std::size_t>(cols) * rows + 1, 0);
  auto forCells = [&](const Piece& p, double grow, auto visit) {
    for (int cy = cellOf(p.y0 - grow, sy, rows); cy <= cellOf(p.y1 + grow, sy, rows); ++cy)
      for (int cx = cellOf(p.x0 - grow, sx, cols); cx <= cellOf(p.x1 + grow, sx, cols); ++cx)
        visit(static_cast<std::size_t>(cy) * cols + cx);
  };
  // Each count goes one slot up, so that after the running sum the entries of cell c span start[c]
  // to start[c + 1].
  for (const Piece& p : pieces) forCells(p, 0, [&](std::size_t c) { ++start[c + 1]; });
  for (std::size_t c = 0; c + 1 < start.size(); ++c) start[c + 1] += start[c];
  std::vector<int> entries(start.back());
  // A separate write position per cell, because start must stay intact for the lookups below.
  std::vector<std::size_t> at(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    forCells(pieces[i], 0, [&](std::size_t c) { entries[at[c]++] = static_cast<int>(i); });

  // seen[j] holds the last i that met piece j; a piece spanning several cells is thus handled once
  // per i.
  std::vector<int> seen(pieces.size(), -1);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    // Pieces were entered without growth, so growing only the query box by the reach is enough to
    // meet all pieces within it.
    forCells(p, reach, [&](std::size_t c) {
      for (std::size_t e = start[c]; e < start[c + 1]; ++e) {
        const int j = entries[e];
        if (static_cast<std::size_t>(j) <= i || seen[static_cast<std::size_t>(j)] == static_cast<int>(i)) continue;
        seen[static_cast<std::size_t>(j)] = static_cast<int>(i);
        const Piece& q = pieces[static_cast<std::size_t>(j)];
        if (q.island == p.island || BoxDistance(p, q) >= reach) continue;
        // The smaller island goes in the upper 32 bits, so both orders of a pair share one key.
        // Islands 7 and 3 give 3 above 7, which FindIslandGaps unpacks as a = 3, b = 7.
        const std::uint64_t key = (std::uint64_t(std::min(p.island, q.island)) << 32) | std::max(p.island, q.island);
        auto it = found->find(key);
        // The box distance already equals or exceeds the best known for this pair, so the exact
        // one cannot improve it.
        if (it != found->end() && BoxDistance(p, q) >= it->second) continue;
        const double d = ConvexDistance(&all.corners[p.first], p.count, &all.corners[q.first], q.count);
        if (d >= reach) continue;
        if (it == found->end()) found->emplace(key, d);
        else it->second = std::min(it->second, d);
      }
    });
  }
}

}  // namespace

bool FindIslandGaps(const LayoutInput& in, const std::vector<int>& island, const std::vector<std::uint8_t>& outline,
                    const TileFaces& tile, int width, int height, double minPadding, GapResult* result) {
  *result = GapResult{};
  if (width <= 0 || height <= 0) return true;
  try {
    Pieces pieces;
    CutPieces(in, island, outline, tile, width, height, &pieces);
    std::vector<int> seenIslands;
    for (const Piece& p : pieces.pieces) seenIslands.push_back(p.island);
    std::sort(seenIslands.begin(), seenIslands.end());
    result->islands = static_cast<int>(std::unique(seenIslands.begin(), seenIslands.end()) - seenIslands.begin());
    if (result->islands < 2) return true;
    const double farthest = std::hypot(double(width), double(height)) * 4;
    std::unordered_map<std::uint64_t, double> found;
    // Starting at no less than minPadding means the first pass meets all pairs under the padding;
    // if it finds none, there are none. A padding of 4 searches at 8, 32, 128 and so on. The first
    // pass with a result also holds the true minimum, as pairs it missed are at least the reach
    // apart.
    for (double reach = std::max(minPadding, 8.0); found.empty() && reach < farthest * 4; reach *= 4)
      PairsWithin(pieces, reach, width, height, &found);
    for (const auto& [key, d] : found) {
      const IslandPair pair{static_cast<int>(key >> 32), static_cast<int>(key & 0xFFFFFFFFu), d};
      // Equal distances are settled by island numbers, because the order of an unordered_map is
      // not defined.
      if (!result->closest || d < result->closest->texels ||
          (d == result->closest->texels && std::pair(pair.a, pair.b) < std::pair(result->closest->a, result->closest->b)))
        result->closest = pair;
      if (minPadding > 0 && d < minPadding) result->closer.push_back(pair);
    }
    std::sort(result->closer.begin(), result->closer.end(),
              [](const IslandPair& x, const IslandPair& y) { return std::pair(x.a, x.b) < std::pair(y.a, y.b); });
  } catch (...) {
    *result = GapResult{};
    return false;
  }
  return true;
}

}  // namespace check
