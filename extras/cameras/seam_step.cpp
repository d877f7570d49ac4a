// The seam statistic: integer sums of the channel steps across label seams, rows shared out
// among the workers (integer sums: the same result for any number of them).
#include "extras/cameras/seam_step.h"

#include <atomic>
#include <cstdlib>

#include "spline/row_bands.h"

SeamStep MeasureSeamStep(int width, int height, const std::uint16_t* rgba, const std::int32_t* labels,
                         BandWorkers& workers) {
  std::atomic<unsigned long long> sum{0};
  std::atomic<long long> pairs{0};
  workers.Run(height, 16, [&](int first, int last, int) {
    unsigned long long s = 0;
    long long n = 0;
    auto add = [&](std::size_t a, std::size_t b) {
      if (labels[a] < 0 || labels[b] < 0 || labels[a] == labels[b]) return;
      ++n;
      for (int ch = 0; ch < 3; ++ch)
        s += static_cast<unsigned>(std::abs(rgba[4 * a + ch] - rgba[4 * b + ch]));
    };
    for (int y = first; y < last; ++y)
      for (int x = 0; x < width; ++x) {
        const std::size_t t = static_cast<std::size_t>(y) * width + x;
        if (x + 1 < width) add(t, t + 1);
        if (y + 1 < height) add(t, t + width);
      }
    sum += s;
    pairs += n;
  });
  SeamStep out;
  out.pairs = pairs;
  out.mean = out.pairs > 0 ? static_cast<double>(sum) / (3.0 * out.pairs) / 257.0 : 0;
  return out;
}
