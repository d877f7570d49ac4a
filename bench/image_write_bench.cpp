// Writing a 4096 x 4096 16-bit RGBA PNG: zlib level 1 with every row SUB-filtered (the
// host's default) against libpng's own defaults (level 6, a filter chosen per row).
// The file size is reported beside each time (counter "bytes").
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"

namespace {

constexpr int kSide = 4096;

// Two kinds of picture (benchmark argument):
// 0 - a wireframe layout: opaque lines and flat-shaded islands on a transparent background;
// 1 - a baked texture: smooth 16-bit gradients with sensor-like noise in the low bits,
//     islands, and lines.
std::vector<BMM_Color_64> MakeImage(bool noisy) {
  std::vector<BMM_Color_64> p(static_cast<std::size_t>(kSide) * kSide);
  std::uint32_t noise = 1;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const WORD n = noisy ? static_cast<WORD>(noise >> 26) : 0;  // 0..63
      BMM_Color_64& c = p[static_cast<std::size_t>(y) * kSide + x];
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

const std::vector<BMM_Color_64>& Image(bool noisy) {
  static const std::vector<BMM_Color_64> images[2] = {MakeImage(false), MakeImage(true)};
  return images[noisy ? 1 : 0];
}

void WritePng(benchmark::State& state, int level, bool subFilter) {
  const auto& pixels = Image(state.range(0) != 0);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("maploom-bench-" + std::to_string(getpid()) + ".png"))
                               .string();
  standalone::WriteOptions options;
  options.pngCompressionLevel = level;
  options.pngSubFilter = subFilter;
  std::string error;
  for (auto _ : state) {
    if (!standalone::WriteImageFile(path, "png", pixels.data(), kSide, kSide, options, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::error_code ignored;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ignored));
  std::filesystem::remove(path, ignored);
}

void BM_PngLevel1Sub(benchmark::State& state) { WritePng(state, 1, true); }
void BM_PngLibpngDefaults(benchmark::State& state) { WritePng(state, 6, false); }

BENCHMARK(BM_PngLevel1Sub)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngLibpngDefaults)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
