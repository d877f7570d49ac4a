// maploom check's analysis of one node's layout: face counts, UV islands with their areas and
// texel densities, the coverage of the unit square, the smallest gap between islands and the
// first mip level at which two islands bleed. Pure functions on borrowed arrays; the per-face
// findings (flipped, overlapping, outside) come from the module's check fill.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/mesh.h"

namespace check {

// One node's layout, all arrays borrowed for the call.
struct LayoutInput {
  const TVFace* mapFaces = nullptr;  // one per face
  int faceCount = 0;
  const Point3* mapVerts = nullptr;  // x = u, y = v
  int mapVertCount = 0;
  const Face* faces = nullptr;          // the faces' world vertices: worldVerts[faces[f].v[k]]
  const Point3* worldVerts = nullptr;   // in world space (the node's transform applied)
  int vertCount = 0;
  const unsigned char* findings = nullptr;  // per face: FaceReportBits (host/face_report.h)
};

struct CheckSettings {
  int width = 1024, height = 1024;  // the texture size the texel measures are taken at
  bool udimTiles = false;           // gaps and mip levels per UDIM tile instead of the unit square
  double minPadding = 0;            // > 0: list island pairs closer than this many texels
  std::optional<std::pair<double, double>> density;  // islands outside min..max are listed
};

struct IslandFacts {
  int faces = 0;
  double uvMin[2] = {0, 0}, uvMax[2] = {0, 0};  // bounding box in u, v
  double uvArea = 0;     // the faces' areas in UV, whatever their winding
  double worldArea = 0;  // the faces' areas in world units
  std::optional<double> texelDensity;  // texels per world unit; none when worldArea is 0
};

struct IslandPair {
  int a = -1, b = -1;  // a < b
  double texels = 0;
  bool operator==(const IslandPair&) const = default;
};

struct DensitySpread {
  std::optional<double> min, max, mean, cv;  // over islands with a density; cv = sd / mean
};

struct NodeReport {
  long long faces = 0, zeroArea = 0, flipped = 0, overlapping = 0, outside = 0, udimBorder = 0;
  long long unplaced = 0;  // faces the fill could not place: not analysed
  std::vector<IslandFacts> islands;
  double coverage = 0;  // share of the unit square's texels whose centre a face covers
  DensitySpread density;
  std::optional<IslandPair> minGap;              // the closest two islands, in texels
  std::optional<int> firstBleedingMip;           // none: no two islands share a texture
  std::optional<std::pair<int, int>> bleedingIslands;
  std::vector<IslandPair> closePairs;  // with minPadding: pairs closer than it, by a then b
  std::vector<int> densityOutliers;    // with a density range: islands outside it
};

// The whole analysis of one layout at the settings' size.
// - Islands: faces joined through shared map vertices (by index), numbered in the order of
//   their first face; a face with a corner index beyond the map vertices belongs to none and
//   counts as unplaced. Zero-area faces (no area on the 2^-20 grid of u and v) join their
//   island but hold no texels and take part in no gap.
// - udimBorder (with udimTiles only): faces whose corners lie in different UDIM tiles (a
//   corner on a border belongs to the lower tile; u = 0 and v = 0 belong to the first).
// - Gaps and mip levels: faces are clipped to the unit square, or with udimTiles to each
//   tile in turn (see island_gaps.h, mip_bleed.h); the smallest over tiles is reported.
// Answers false when the working memory cannot be had.
bool CheckLayout(const LayoutInput& input, const CheckSettings& settings, NodeReport* report);

}  // namespace check
