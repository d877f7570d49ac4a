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

#include "bench/bench_images.h"
#include "standalone/imageio/image_file.h"

namespace {

using bench_images::Image;

// Arguments: picture (0 wireframe, 1 baked texture), side, threads (0: all).
void Write(benchmark::State& state, const char* format, int level, bool subFilter) {
  const bool noisy = state.range(0) != 0;
  const int side = static_cast<int>(state.range(1));
  const auto& pixels = Image(noisy, side);
  if (state.range(2) > 0)
    setenv("MAPLOOM_THREADS", std::to_string(state.range(2)).c_str(), 1);
  else
    unsetenv("MAPLOOM_THREADS");
  const std::string path =
      (std::filesystem::temp_directory_path() / ("maploom-bench-" + std::to_string(getpid()) + "." + format))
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
BENCHMARK(BM_PngLevel1Sub)->Apply([](auto* b) { Sizes(b, true); }) -> Iterations(2);

}  // namespace

BENCHMARK_MAIN();
