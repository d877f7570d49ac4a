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

// Inside the image the 25 taps fall on the 3 x 3 small pixels around (x / 2, y / 2): tap j of
// an even output reads small offsets -1 -1 0 0 +1, of an odd one -1 0 0 +1 +1. The weights
// of the nine, per parity of x and y, are sums of kernel entries.
struct NineWeights {
  std::int32_t w[2][2][3][3] = {};
  constexpr NineWeights() {
    constexpr int offset[2][5] = {{0, 0, 1, 1, 2}, {0, 1, 1, 2, 2}};
    for (int py = 0; py < 2; ++py)
      for (int px = 0; px < 2; ++px)
        for (int i = 0; i < 5; ++i)
          for (int j = 0; j < 5; ++j) w[py][px][offset[py][i]][offset[px][j]] += kKernel[i][j];
  }
};
constexpr NineWeights kNine;

}  // namespace

void ExpandedPixel(const std::uint16_t* small, int width, int height, int x, int y, std::int32_t out[3]) {
  std::int32_t sum[3] = {0, 0, 0};
  const bool inside = x >= 2 && x + 2 < 2 * width && y >= 2 && y + 2 < 2 * height;
  if (inside) {
    const auto& w = kNine.w[y & 1][x & 1];
    const std::size_t stride = 4 * static_cast<std::size_t>(width);
    const std::uint16_t* centre = small + stride * (y >> 1) + 4 * (x >> 1);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const std::uint16_t* p = centre + stride * (i - 1) + 4 * (j - 1);
        for (int ch = 0; ch < 3; ++ch) sum[ch] += w[i][j] * p[ch];
      }
  }
  for (int i = 0; i < 5 && !inside; ++i) {
    const Taps rows = TapsOf(y - 2 + i, height);
    for (int j = 0; j < 5; ++j) {
      const std::int32_t k = kKernel[i][j];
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
