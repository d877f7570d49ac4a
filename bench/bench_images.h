// The pictures the image-writing benchmarks compress: a wireframe layout and a baked
// texture, made once per kind and size.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/bitmap.h"

namespace bench_images {

// Two kinds of picture (benchmark argument):
// 0 - a wireframe layout: opaque lines and flat-shaded islands on a transparent background;
// 1 - a baked texture: smooth 16-bit gradients with sensor-like noise in the low bits,
//     islands, and lines.
inline std::vector<BMM_Color_64> MakeImage(bool noisy, int side) {
  std::vector<BMM_Color_64> p(static_cast<std::size_t>(side) * side);
  std::uint32_t noise = 1;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const WORD n = noisy ? static_cast<WORD>(noise >> 26) : 0;  // 0..63
      BMM_Color_64& c = p[static_cast<std::size_t>(y) * side + x];
      const bool island = ((x / 512 + y / 512) % 3) != 0;
      if (x % 128 == 0 || y % 128 == 0) {
        c = BMM_Color_64{65535, 65535, 65535, 65535};
      } else if (island && noisy) {
        c = BMM_Color_64{static_cast<WORD>(x * 16 + n), static_cast<WORD>(y * 16 + n),
                         static_cast<WORD>((x + y) * 8 + n), 65535};
      } else if (island) {
        const WORD shade = static_cast<WORD>(20000 + ((x / 128) * 7 + (y / 128) * 13) % 32 * 1000);
        c = BMM_Color_64{shade, static_cast<WORD>(shade / 2), 40000, 65535};
      } else {
        c = BMM_Color_64{0, 0, 0, 0};
      }
    }
  return p;
}

// Made once per picture and size; only the largest pictures of the run stay alive
// (a 16384 x 16384 one is 2 GiB).
inline const std::vector<BMM_Color_64>& Image(bool noisy, int side) {
  static std::pair<bool, int> key;
  static std::unique_ptr<std::vector<BMM_Color_64>> image;
  if (!image || key != std::pair{noisy, side}) {
    image.reset();
    image = std::make_unique<std::vector<BMM_Color_64>>(MakeImage(noisy, side));
    key = {noisy, side};
  }
  return *image;
}

}  // namespace bench_images
