// The seam statistic: integer sums of the channel steps across label seams.
#include "extras/cameras/seam_step.h"

#include <cstdlib>

SeamStep MeasureSeamStep(int width, int height, const std::uint16_t* rgba, const std::int32_t* labels) {
  unsigned long long sum = 0;
  long long pairs = 0;
  auto add = [&](std::size_t a, std::size_t b) {
    if (labels[a] < 0 || labels[b] < 0 || labels[a] == labels[b]) return;
    ++pairs;
    for (int ch = 0; ch < 3; ++ch)
      sum += static_cast<unsigned>(std::abs(rgba[4 * a + ch] - rgba[4 * b + ch]));
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t t = static_cast<std::size_t>(y) * width + x;
      if (x + 1 < width) add(t, t + 1);
      if (y + 1 < height) add(t, t + width);
    }
  SeamStep s;
  s.pairs = pairs;
  s.mean = pairs > 0 ? static_cast<double>(sum) / (3.0 * pairs) / 257.0 : 0;
  return s;
}
