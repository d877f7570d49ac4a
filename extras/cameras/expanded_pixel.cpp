// One pixel of the expansion. The doubled image's border reflections are linear in the small
// image: doubled column -1 is small column 0, column -2 is 2 s0 - s1, and likewise at the far
// side (a small side of 1 repeats its pixel), and the same for rows, applied to the reflected
// columns too. So the kernel's sum is an integer combination of small pixels, the same sum the
// whole expansion forms, hence the same bits.
#include "extras/cameras/expanded_pixel.h"

namespace {

constexpr std::int32_t kKernel[5][5] = {
    {1, 4, 7, 4, 1}, {4, 16, 26, 16, 4}, {7, 26, 41, 26, 7}, {4, 16, 26, 16, 4}, {1, 4, 7, 4, 1}};

// Doubled, extended index i (-2 ... 2n + 1) as small indices with coefficients.
struct Taps {
  int index[2];
  int coefficient[2];
  int count;
};

Taps TapsOf(int i, int n) {
  if (i >= 0 && i < 2 * n) return {{i >> 1, 0}, {1, 0}, 1};
  if (i == -1) return {{0, 0}, {1, 0}, 1};
  if (i == 2 * n) return {{n - 1, 0}, {1, 0}, 1};
  if (n == 1) return {{0, 0}, {1, 0}, 1};
  if (i == -2) return {{0, 1}, {2, -1}, 2};
  return {{n - 1, n - 2}, {2, -1}, 2};  // 2n + 1
}

}  // namespace

void ExpandedPixel(const std::uint16_t* small, int width, int height, int x, int y, std::int32_t out[3]) {
  std::int32_t sum[3] = {0, 0, 0};
  const bool inside = x >= 2 && x + 2 < 2 * width && y >= 2 && y + 2 < 2 * height;
  for (int i = 0; i < 5; ++i) {
    const Taps rows = TapsOf(y - 2 + i, height);
    for (int j = 0; j < 5; ++j) {
      const std::int32_t k = kKernel[i][j];
      if (inside) {
        const std::uint16_t* p =
            small + 4 * (static_cast<std::size_t>((y - 2 + i) >> 1) * width + ((x - 2 + j) >> 1));
        for (int ch = 0; ch < 3; ++ch) sum[ch] += k * p[ch];
        continue;
      }
      const Taps cols = TapsOf(x - 2 + j, width);
      for (int r = 0; r < rows.count; ++r)
        for (int c = 0; c < cols.count; ++c) {
          const std::int32_t w = k * rows.coefficient[r] * cols.coefficient[c];
          const std::uint16_t* p =
              small + 4 * (static_cast<std::size_t>(rows.index[r]) * width + cols.index[c]);
          for (int ch = 0; ch < 3; ++ch) sum[ch] += w * p[ch];
        }
    }
  }
  constexpr std::int32_t kMax = 273 * 0xffff;
  for (int ch = 0; ch < 3; ++ch) {
    const std::int32_t s = sum[ch] < 0 ? 0 : (sum[ch] > kMax ? kMax : sum[ch]);
    out[ch] = s / 273;
  }
}
