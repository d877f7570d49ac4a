// One layout's check: per-face counts and island facts in one pass over the faces, then per
// tile the gaps between islands and the first bleeding mip level (the levels the smallest
// gap rules out are not rasterised).
#include "standalone/check/layout_check.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "host/face_report.h"
#include "standalone/check/face_geometry.h"
#include "standalone/check/island_gaps.h"
#include "standalone/check/layout_islands.h"
#include "standalone/check/mip_bleed.h"
#include "standalone/check/tile_faces.h"

namespace check {
namespace {

// Checks one layout and fills its NodeReport. CheckLayout finds the islands first, since
// CountFaces adds to per-island facts and marks the solid faces that the later steps work on.
// Densities then turns the summed areas into texel densities. Border and overlapping faces form
// the outline, the solid faces are grouped by tile, and CheckTiles merges each tile's gaps and
// bleeding level into the report. A failing step ends the check with false.
bool CornersInDifferentTiles(const Point3* c[3]) {
  for (int k = 1; k < 3; ++k)
    if (UdimIndex(c[k]->x) != UdimIndex(c[0]->x) || UdimIndex(c[k]->y) != UdimIndex(c[0]->y)) return true;
  return false;
}

// Counts, island facts and the solid faces (positive area, in an island).
void CountFaces(const LayoutInput& in, const std::vector<int>& island, bool udim, NodeReport* r,
                std::vector<std::uint8_t>* solid) {
  // r->faces, r->islands and solid must have their sizes before this loop, which indexes them
  // directly.
  for (int f = 0; f < r->faces; ++f) {
    const int a = island[static_cast<std::size_t>(f)];
    // Without findings from the fill, a face counts as placed when it belongs to an island, and
    // the flipped, overlapping and outside counts stay 0.
    const unsigned char bits = in.findings ? in.findings[f] : (a >= 0 ? kFaceReportPlaced : 0);
    if (!(bits & kFaceReportPlaced)) ++r->unplaced;
    r->flipped += (bits & kFaceReportFlipped) != 0;
    r->overlapping += (bits & kFaceReportOverlapping) != 0;
    r->outside += (bits & kFaceReportOutside) != 0;
    if (a < 0) continue;
    const TVFace& t = in.mapFaces[f];
    const Point3* c[3] = {&in.mapVerts[t.t[0]], &in.mapVerts[t.t[1]], &in.mapVerts[t.t[2]]};
    const bool zero = ZeroUvArea(*c[0], *c[1], *c[2]);
    r->zeroArea += zero;
    // A face the fill could not place (a corner not finite or too far out) takes no texels.
    const bool finite = std::all_of(c, c + 3, [](const Point3* p) { return std::isfinite(p->x) && std::isfinite(p->y); });
    (*solid)[static_cast<std::size_t>(f)] = !zero && finite && (bits & kFaceReportPlaced);
    r->udimBorder += udim && CornersInDifferentTiles(c);
    IslandFacts& facts = r->islands[static_cast<std::size_t>(a)];
    for (const Point3* p : c) {
      // The island's first corner seeds the box, so the initial values of uvMin and uvMax never
      // enter it. This relies on facts.faces being raised only after the corner loop.
      if (facts.faces == 0 && p == c[0]) {
        facts.uvMin[0] = facts.uvMax[0] = p->x;
        facts.uvMin[1] = facts.uvMax[1] = p->y;
      }
      facts.uvMin[0] = std::min(facts.uvMin[0], double(p->x));
      facts.uvMin[1] = std::min(facts.uvMin[1], double(p->y));
      facts.uvMax[0] = std::max(facts.uvMax[0], double(p->x));
      facts.uvMax[1] = std::max(facts.uvMax[1], double(p->y));
    }
    ++facts.faces;
    facts.uvArea += UvArea(*c[0], *c[1], *c[2]);
    // A negative count becomes 0, so no vertex index passes the test below. A face that fails it
    // adds UV area but no world area.
    const DWORD n = static_cast<DWORD>(std::max(in.vertCount, 0));
    const Face* face = in.faces ? &in.faces[f] : nullptr;
    if (face && in.worldVerts && face->v[0] < n && face->v[1] < n && face->v[2] < n)
      facts.worldArea += WorldArea(in.worldVerts[face->v[0]], in.worldVerts[face->v[1]], in.worldVerts[face->v[2]]);
  }
}

void Densities(const CheckSettings& s, NodeReport* r) {
  double sum = 0, sum2 = 0;
  int n = 0;
  for (std::size_t i = 0; i < r->islands.size(); ++i) {
    IslandFacts& facts = r->islands[i];
    if (facts.worldArea > 0) {
      // Texels per world unit of length: a UV area of 0.25 in a 1024 x 1024 image is 262144
      // texels, and over a world area of 16 that gives sqrt(16384) = 128.
      const double d = std::sqrt(facts.uvArea * s.width * s.height / facts.worldArea);
      facts.texelDensity = d;
      r->density.min = std::min(r->density.min.value_or(d), d);
      r->density.max = std::max(r->density.max.value_or(d), d);
      sum += d;
      sum2 += d * d;
      ++n;
    }
    // An island without world area has no finite density: no range holds it.
    if (s.density && (!facts.texelDensity || *facts.texelDensity < s.density->first ||
                      *facts.texelDensity > s.density->second))
      r->densityOutliers.push_back(static_cast<int>(i));
  }
  // With no measurable island, the mean and variation are left as they were.
  if (n == 0) return;
  const double mean = sum / n;
  r->density.mean = mean;
  // Standard deviation over mean, each island weighing the same: densities 100 and 300 give
  // sqrt(50000 - 40000) / 200 = 0.5. The max stops rounding from putting a tiny negative number
  // under the root.
  r->density.cv = mean > 0 ? std::sqrt(std::max(0.0, sum2 / n - mean * mean)) / mean : 0.0;
}

// The levels below the first whose texel blocks could hold two points `gap` apart.
int LevelsRuledOut(double gap, int width, int height) {
  int m = 0;
  for (; m < 31; ++m) {
    // The diagonal of a block of 2 x 2 level texels, in full-size texels. For a 1024 x 1024 image,
    // a level of side 256 gives about 11.3 and one of side 128 about 22.6, so a gap of 12 rules
    // out the former but not the latter. The small margin keeps rounding from ruling out a level
    // on a near tie.
    const double reach = std::hypot(2.0 * width / LevelSide(width, m), 2.0 * height / LevelSide(height, m));
    if (!(gap > reach * (1 + 1e-9))) break;
  }
  return m;
}

int IslandsIn(const std::vector<int>& island, const TileFaces& tile) {
  std::vector<int> seen;
  for (const int f : tile.faces) seen.push_back(island[static_cast<std::size_t>(f)]);
  std::sort(seen.begin(), seen.end());
  return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

bool CheckTiles(const LayoutInput& in, const CheckSettings& s, const std::vector<int>& island,
                const std::vector<std::uint8_t>& outline, const std::vector<TileFaces>& tiles, NodeReport* r) {
  // Islands can meet in several tiles; the map keeps one entry per pair with its least distance,
  // and its ordering lists closePairs by a, then b.
  std::map<std::pair<int, int>, double> closer;
  for (const TileFaces& tile : tiles) {
    GapResult gaps;
    if (!FindIslandGaps(in, island, outline, tile, s.width, s.height, s.minPadding, &gaps)) return false;
    // The strict comparison keeps the earlier tile's pair on a tie.
    if (gaps.closest && (!r->minGap || gaps.closest->texels < r->minGap->texels)) r->minGap = gaps.closest;
    for (const IslandPair& p : gaps.closer) {
      auto [it, added] = closer.emplace(std::pair(p.a, p.b), p.texels);
      if (!added) it->second = std::min(it->second, p.texels);
    }
    // The smallest gap rules levels out only when it saw every island of the tile.
    const int skip = gaps.closest && gaps.islands == IslandsIn(island, tile)
                         ? LevelsRuledOut(gaps.closest->texels, s.width, s.height)
                         : 0;
    BleedResult bleed;
    if (!FirstBleedingLevel(in, island, tile, s.width, s.height, skip, &bleed)) return false;
    if (bleed.level && (!r->firstBleedingMip || *bleed.level < *r->firstBleedingMip)) {
      // The islands are replaced together with the level, so they belong to the tile that bleeds
      // first.
      r->firstBleedingMip = bleed.level;
      r->bleedingIslands = bleed.islands;
    }
  }
  for (const auto& [pair, d] : closer) r->closePairs.push_back({pair.first, pair.second, d});
  return true;
}

}  // namespace

bool CheckLayout(const LayoutInput& in, const CheckSettings& s, NodeReport* report) {
  NodeReport& r = *report;
  r = NodeReport{};
  try {
    // Without map faces the count is 0, whatever faceCount says, so the loops over faces do not
    // run.
    r.faces = in.mapFaces ? std::max(in.faceCount, 0) : 0;
    std::vector<int> island;
    const int islands = FindIslands(in, &island);
    if (islands < 0) return false;
    r.islands.resize(static_cast<std::size_t>(islands));
    std::vector<std::uint8_t> solid(static_cast<std::size_t>(r.faces), 0), outline;
    CountFaces(in, island, s.udimTiles, &r, &solid);
    Densities(s, &r);

    if (!FindBorderFaces(in, solid, &outline)) return false;
    // An island lying wholly within another's face may be far from that face's border; adding
    // overlapping faces to the outline lets the gap come out as 0.
    for (std::size_t f = 0; f < outline.size(); ++f)
      if (in.findings && (in.findings[f] & kFaceReportOverlapping) && solid[f]) outline[f] = 1;
    std::vector<TileFaces> tiles;
    if (!FacesByTile(in, solid, s.udimTiles, &tiles)) return false;
    for (const TileFaces& tile : tiles) {
      // Coverage describes the first UDIM tile only; faces in other tiles do not add to it.
      if (tile.Udim() != 1001) continue;
      const long long covered = CentreCoveredTexels(in, tile, s.width, s.height);
      if (covered < 0) return false;
      r.coverage = s.width > 0 && s.height > 0 ? double(covered) / (double(s.width) * s.height) : 0.0;
    }
    return CheckTiles(in, s, island, outline, tiles, &r);
  } catch (...) {
    // The report may be partly filled at this point, so its contents count only when the answer is
    // true.
    return false;
  }
}

}  // namespace check
