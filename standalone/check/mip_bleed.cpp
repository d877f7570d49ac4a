// Mip-level bleeding: each level's texels get the island of the first face reaching them
// (a second island on a texel is a bleed at once), then every texel is compared with its
// right, upper, upper-left and upper-right neighbours. A level whose texels nest in the
// level below is reduced from it instead of rasterised.
#include "standalone/check/mip_bleed.h"

#include <algorithm>
#include <cstdint>

namespace check {
namespace {

// One level's texels: the island of each, -1 for none.
struct Level {
  int columns = 0, rows = 0;
  std::vector<int> owner;
};

// Keeps the smallest pair noted, ordered by first island then second, so the pair reported for a
// level does not hang on the order in which texels are visited: noting (5, 2) and then (7, 1)
// leaves (1, 7). A best.first of -1 means nothing has been noted, which relies on island numbers
// being 0 or more.
struct PairNote {
  std::pair<int, int> best{-1, -1};
  void Note(int a, int b) {
    const std::pair<int, int> p{std::min(a, b), std::max(a, b)};
    if (best.first < 0 || p < best) best = p;
  }
  bool Found() const { return best.first >= 0; }
};

// Columns and rows must be set by the caller; the owners are cleared here, so a reused Level
// carries nothing over.
bool Rasterise(const LayoutInput& in, const std::vector<int>& island, const TileFaces& tile, Level* level,
               PairNote* note) {
  try {
    level->owner.assign(static_cast<std::size_t>(level->columns) * level->rows, -1);
  } catch (...) {
    return false;
  }
  const std::size_t w = static_cast<std::size_t>(level->columns);
  for (const int f : tile.faces) {
    TexelPoint corners[3];
    // The corners are scaled to this level's own grid, so u = 1 falls on its last column's far
    // edge even when the side was rounded up: a 5-texel side has 3 columns at level 1.
    TileTexelCorners(in, f, tile, level->columns, level->rows, corners);
    const int a = island[static_cast<std::size_t>(f)];
    ForEachMeetingTexel(corners, level->columns, level->rows, [&](int row, int first, int end) {
      int* texel = level->owner.data() + static_cast<std::size_t>(row) * w;
      for (int i = first; i < end; ++i) {
        // The first island keeps the texel and later ones are compared with it alone: islands 0, 1
        // and 2 on one texel note (0, 1) and (0, 2), not (1, 2). One note is enough to end the
        // search.
        if (texel[i] < 0) texel[i] = a;
        else if (texel[i] != a) note->Note(texel[i], a);
      }
    });
  }
  return true;
}

// The level above `below` when its texels nest: each takes its parts' island.
bool Reduce(const Level& below, Level* above, PairNote* note) {
  try {
    above->owner.assign(static_cast<std::size_t>(above->columns) * above->rows, -1);
  } catch (...) {
    return false;
  }
  // Nests has held for both sides, so each factor is 2, or 1 where the side is already a single
  // texel: 8 x 1 reduces to 4 x 1 with sx = 2, sy = 1.
  const int sx = below.columns / above->columns, sy = below.rows / above->rows;
  for (int j = 0; j < above->rows; ++j)
    for (int i = 0; i < above->columns; ++i) {
      int& o = above->owner[static_cast<std::size_t>(j) * above->columns + i];
      for (int dy = 0; dy < sy; ++dy)
        for (int dx = 0; dx < sx; ++dx) {
          const int c = below.owner[static_cast<std::size_t>(j * sy + dy) * below.columns + i * sx + dx];
          if (c < 0) continue;
          if (o < 0) o = c;
          else if (o != c) note->Note(o, c);
        }
    }
  return true;
}

// Looking only right and up visits each pair of 8-connected neighbours once, as the left and lower
// ones were compared from the other texel. Empty texels never count as an island.
void CompareNeighbours(const Level& level, PairNote* note) {
  const int w = level.columns, h = level.rows;
  for (int j = 0; j < h; ++j) {
    const int* row = level.owner.data() + static_cast<std::size_t>(j) * w;
    const int* up = j + 1 < h ? row + w : nullptr;
    for (int i = 0; i < w; ++i) {
      const int a = row[i];
      if (a < 0) continue;
      auto against = [&](int b) {
        if (b >= 0 && b != a) note->Note(a, b);
      };
      if (i + 1 < w) against(row[i + 1]);
      if (up) {
        against(up[i]);
        if (i > 0) against(up[i - 1]);
        if (i + 1 < w) against(up[i + 1]);
      }
    }
  }
}

// An odd side does not nest: 5 texels become 3, and 2 * 3 is not 5, so that level has to be
// rasterised from the faces.
bool Nests(int below, int above) { return below == 2 * above || (below == 1 && above == 1); }

// Answers 0, 1 or 2, where 2 stands for two or more; it stops at the second island.
int DistinctIslands(const std::vector<int>& island, const TileFaces& tile) {
  int first = -1;
  for (const int f : tile.faces) {
    const int a = island[static_cast<std::size_t>(f)];
    if (first < 0) first = a;
    else if (a != first) return 2;
  }
  return first < 0 ? 0 : 1;
}

bool Search(const LayoutInput& in, const std::vector<int>& island, const TileFaces& tile, int width, int height,
            int skipBelow, bool reduce, BleedResult* result) {
  *result = BleedResult{};
  // With fewer than two islands no level can bleed, so the grids are never allocated and the
  // result stays without a level.
  if (width <= 0 || height <= 0 || DistinctIslands(island, tile) < 2) return true;
  Level below, level;
  bool haveBelow = false;
  for (int m = std::max(skipBelow, 0);; ++m) {
    level.columns = LevelSide(width, m);
    level.rows = LevelSide(height, m);
    PairNote note;
    // The first level looked at has none below it in memory, whatever skipBelow is, so it is
    // always rasterised.
    const bool nested = reduce && haveBelow && Nests(below.columns, level.columns) && Nests(below.rows, level.rows);
    if (!(nested ? Reduce(below, &level, &note) : Rasterise(in, island, tile, &level, &note))) return false;
    // Neighbours are compared only when no texel is shared, so a pair on one texel is reported
    // ahead of a smaller pair that merely adjoins.
    if (!note.Found()) CompareNeighbours(level, &note);
    if (note.Found()) {
      result->level = m;
      result->islands = note.best;
      return true;
    }
    if (level.columns == 1 && level.rows == 1) return true;  // the faces reach no texel at all
    // Swapping hands the old buffer to the next level, which overwrites it, so only two grids are
    // held at a time.
    std::swap(below, level);
    haveBelow = true;
  }
}

}  // namespace

bool FirstBleedingLevel(const LayoutInput& in, const std::vector<int>& island, const TileFaces& tile, int width,
                        int height, int skipBelow, BleedResult* result) {
  return Search(in, island, tile, width, height, skipBelow, true, result);
}

bool FirstBleedingLevelByRaster(const LayoutInput& in, const std::vector<int>& island, const TileFaces& tile,
                                int width, int height, BleedResult* result) {
  return Search(in, island, tile, width, height, 0, false, result);
}

// One byte per texel lets a centre under overlapping faces, or on a side two faces share, count
// once. The centre rule takes in the triangle's edges, so such a side would otherwise count twice.
long long CentreCoveredTexels(const LayoutInput& in, const TileFaces& tile, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  std::vector<std::uint8_t> covered;
  try {
    covered.assign(static_cast<std::size_t>(width) * height, 0);
  } catch (...) {
    return -1;
  }
  long long count = 0;
  for (const int f : tile.faces) {
    TexelPoint corners[3];
    TileTexelCorners(in, f, tile, width, height, corners);
    ForEachCentreTexel(corners, width, height, [&](int row, int first, int end) {
      std::uint8_t* texel = covered.data() + static_cast<std::size_t>(row) * width;
      for (int i = first; i < end; ++i) {
        count += texel[i] == 0;
        texel[i] = 1;
      }
    });
  }
  return count;
}

}  // namespace check
