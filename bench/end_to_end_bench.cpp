// End to end, as a user runs it: `maploom render` on a generated 1,000,000-triangle OBJ
// (500,000 quads with UVs, the layout cut into 20 islands so it has seams), loading the
// model, loading the plug-in module, drawing and writing a 16-bit PNG, at 4096 x 4096 and
// 8192 x 8192. BM_LoadModelFile times the model import alone, to show where the time goes
// (BM_LoadModelFileIsolated: in a child process with limits, as the command line loads;
// BM_LoadModelFileAssimp: through Assimp's OBJ reader instead of the fast one).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "standalone/cli/commands.h"
#include "standalone/import/load_scene.h"
#include "standalone/import/model_import.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/runtime/core.h"

namespace fs = std::filesystem;

namespace {

constexpr int kColumns = 1000, kRows = 500, kIslandColumns = 50;  // 500,000 quads

// Writes the grid once per run: a wavy sheet, UV islands of 50 columns with gaps between.
const fs::path& GridObj() {
  static const fs::path path = [] {
    fs::path p = fs::temp_directory_path() / "maploom_bench_grid_1m.obj";
    if (fs::exists(p)) return p;
    std::ofstream out(p);
    out << "# 1,000,000 triangles as 500,000 quads\n";
    for (int r = 0; r <= kRows; ++r)
      for (int c = 0; c <= kColumns; ++c)
        out << "v " << c * 0.01 << ' ' << r * 0.01 << ' ' << 0.05 * std::sin(c * 0.05) << '\n';
    const int islands = kColumns / kIslandColumns;
    const double width = kColumns + (islands - 1) * 4.0;  // 4 columns of gap between islands
    for (int island = 0; island < islands; ++island)
      for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kIslandColumns; ++c)
          out << "vt " << (island * (kIslandColumns + 4) + c) / width << ' ' << r / double(kRows) << '\n';
    auto v = [](int r, int c) { return r * (kColumns + 1) + c + 1; };
    auto vt = [](int r, int c) {
      int island = c / kIslandColumns, local = c % kIslandColumns;
      return island * (kRows + 1) * (kIslandColumns + 1) + r * (kIslandColumns + 1) + local + 1;
    };
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        // The quad's texture corners all come from the island of its left column.
        int left = c, island = c / kIslandColumns;
        auto t = [&](int rr, int cc) {
          return cc == (island + 1) * kIslandColumns ? vt(rr, left - left % kIslandColumns) + kIslandColumns
                                                     : vt(rr, cc);
        };
        out << "f " << v(r, c) << '/' << t(r, c) << ' ' << v(r, c + 1) << '/' << t(r, c + 1) << ' '
            << v(r + 1, c + 1) << '/' << t(r + 1, c + 1) << ' ' << v(r + 1, c) << '/' << t(r + 1, c) << '\n';
      }
    return p;
  }();
  return path;
}

void BM_RenderModelFile(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  standalone::RenderOptions options;
  options.scenePath = GridObj().string();
  options.outputPath = (fs::temp_directory_path() / "maploom_bench_grid.png").string();
  options.scene.modulePath = MAPLOOM_MODULE_PATH;
  options.width = size;
  options.height = size;
  options.quiet = true;
  for (auto _ : state) {
    if (standalone::RenderScene(options) != 0) state.SkipWithError("render failed");
  }
  state.counters["MB written"] = static_cast<double>(fs::file_size(options.outputPath)) / 1e6;
}
BENCHMARK(BM_RenderModelFile)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadModelFile(benchmark::State& state) {
  for (auto _ : state) {
    standalone::Core core;
    std::string error;
    if (!standalone::LoadScene(GridObj().string(), core.root(), nullptr, &error)) state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_LoadModelFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same load in a child process with limits, as the command line does it.
void BM_LoadModelFileIsolated(benchmark::State& state) {
  for (auto _ : state) {
    standalone::Core core;
    std::string error;
    if (!standalone::LoadSceneIsolated(GridObj().string(), core.root(), nullptr, &error)) state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_LoadModelFileIsolated)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each load once, for timing in a fresh process (cold: nothing of an earlier load is left
// in the allocator), as `maploom info` or `maploom render` meets it:
//   hyperfine 'end_to_end_bench --benchmark_filter=BM_LoadModelFileOnce/'
//             'end_to_end_bench --benchmark_filter=BM_LoadModelFileIsolatedOnce/'
void BM_LoadModelFileOnce(benchmark::State& state) { BM_LoadModelFile(state); }
BENCHMARK(BM_LoadModelFileOnce)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_LoadModelFileIsolatedOnce(benchmark::State& state) { BM_LoadModelFileIsolated(state); }
BENCHMARK(BM_LoadModelFileIsolatedOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same file through Assimp's OBJ reader, the path every other format takes.
void BM_LoadModelFileAssimp(benchmark::State& state) {
  for (auto _ : state) {
    standalone::Core core;
    standalone::ImportReport report;
    std::string error;
    if (!standalone::ImportModelNodes(GridObj().string(), core.root(), &report, &error, standalone::ObjReader::Assimp))
      state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_LoadModelFileAssimp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
