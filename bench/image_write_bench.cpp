// Writing a 16-bit RGBA PNG of 4096 x 4096 or 16384 x 16384: zlib level 1 with every row
// SUB-filtered (the host's default) against libpng's usual settings (level 6, a filter
// chosen per row), each on one thread and on all of them (MAPLOOM_THREADS), so the two
// are compared in one run; TIFF and EXR of the same pictures beside them.
// The file size is reported beside each time (counter "bytes").
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "standalone/imageio/image_file.h"

namespace {

// Two kinds of picture (benchmark argument):
// 0 - a wireframe layout: opaque lines and flat-shaded islands on a transparent background;
// 1 - a baked texture: smooth 16-bit gradients with sensor-like noise in the low bits,
//     islands, and lines.
std::vector<BMM_Color_64> MakeImage(bool noisy, int side) {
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
const std::vector<BMM_Color_64>& Image(bool noisy, int side) {
  static std::pair<bool, int> key;
  static std::unique_ptr<std::vector<BMM_Color_64>> image;
  if (!image || key != std::pair{noisy, side}) {
    image.reset();
    image = std::make_unique<std::vector<BMM_Color_64>>(MakeImage(noisy, side));
    key = {noisy, side};
  }
  return *image;
}

// Arguments: picture (0 wireframe, 1 baked texture), side, threads (0: all).
void Write(benchmark::State& state, const char* format, int level, bool subFilter) {
  const bool noisy = state.range(0) != 0;
  const int side = static_cast<int>(state.range(1));
  const auto& pixels = Image(noisy, side);
  if (state.range(2) > 0) setenv("MAPLOOM_THREADS", std::to_string(state.range(2)).c_str(), 1);
  else unsetenv("MAPLOOM_THREADS");
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("maploom-bench-" + std::to_string(getpid()) + "." + format))
                               .string();
  standalone::WriteOptions options;
  options.pngCompressionLevel = level;
  options.pngSubFilter = subFilter;
  std::string error;
  for (auto _ : state) {
    if (!standalone::WriteImageFile(path, format, pixels.data(), side, side, options, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  unsetenv("MAPLOOM_THREADS");
  std::error_code ignored;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ignored));
  std::filesystem::remove(path, ignored);
}

void BM_PngLevel1Sub(benchmark::State& state) { Write(state, "png", 1, true); }
void BM_PngLevel6AnyFilter(benchmark::State& state) { Write(state, "png", 6, false); }
void BM_Tiff(benchmark::State& state) { Write(state, "tif", 1, true); }
void BM_Exr(benchmark::State& state) { Write(state, "exr", 1, true); }

// Grouped by picture and size so that each picture is made once.
void Sizes(benchmark::internal::Benchmark* b, bool big) {
  b->ArgNames({"picture", "side", "threads"});
  for (int picture : {0, 1})
    for (int threads : {1, 0}) b->Args({picture, big ? 16384 : 4096, threads});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PngLevel1Sub)->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(BM_PngLevel6AnyFilter)->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(BM_Tiff)->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(BM_Exr)->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(BM_PngLevel1Sub)->Apply([](auto* b) { Sizes(b, true); })->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
