// The seam statistic of a labelled image: the mean colour step between neighbouring texels
// (left-right and up-down) that different cameras won.
#pragma once

#include <cstdint>

class BandWorkers;

struct SeamStep {
  double mean = 0;      // mean over pairs of the mean over r, g, b of |a - b|, 8-bit scale
  long long pairs = 0;  // neighbouring pairs with two different cameras
};

// rgba: width x height 16-bit r, g, b, a; labels: camera per texel, -1 for none (never counted).
SeamStep MeasureSeamStep(int width, int height, const std::uint16_t* rgba, const std::int32_t* labels,
                         BandWorkers& workers);
