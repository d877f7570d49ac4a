// Exposure levelling: one gain per photo and colour channel, so that two photos that see the
// same texels give them the same colour on average.
#pragma once

#include <array>
#include <vector>

#include "extras/cameras/view_selection.h"

class BandWorkers;

// Colour sums of the texels that two cameras both see: for cameras i < j at [i * cameras + j],
// the sums of i's and j's samples per channel and the number of texels.
struct PairSums {
  int cameras = 0;
  std::vector<unsigned long long> first, second;  // 3 per pair
  std::vector<unsigned long long> count;          // 1 per pair
  void Reset(int n);
};

// The pair sums over a grid of labelled texels (every texel of small layouts, a grid of about
// a quarter of a million on large ones), each texel at the point its label chose, for every two cameras that
// see it there.
bool CollectPairSums(const LayoutMesh& mesh, const FaceGeometry& geometry, const SurfaceTexels& texels,
                     const TexelLabels& labels, const std::vector<CameraView>& views,
                     const Visibility& visibility, BandWorkers& workers, PairSums* out);

// The gains that make the photos agree, per channel: log gains a minimising
//   sum over pairs of count * (a_i + log mean_i - a_j - log mean_j)^2
// with the count-weighted mean of a zero in every group of cameras joined by pairs (so the
// overall exposure stays that of the photos); a camera that shares no texels keeps gain 1.
// Gains are limited to 1/4 ... 4.
std::vector<std::array<double, 3>> SolveGains(const PairSums& sums);
