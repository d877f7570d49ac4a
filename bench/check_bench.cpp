// maploom check's analysis on the host's side (islands, areas and densities, coverage, gaps,
// the first bleeding mip level) at 4096², on the benchmark grid of make_grid_obj.py: a sheet
// of quads cut into islands of 50 columns, 4 columns apart, at 250,000, 1,000,000 and
// 4,000,000 triangles, with and without UDIM tiles: the time per face should stay flat.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "host/face_report.h"
#include "standalone/check/layout_check.h"

namespace {

struct Grid {
  std::vector<TVFace> mapFaces;
  std::vector<Point3> mapVerts;
  std::vector<Face> faces;
  std::vector<Point3> verts;
  std::vector<unsigned char> findings;
};

// columns x rows quads; islands of 50 columns, each with map vertices of its own.
Grid MakeGrid(int columns, int rows) {
  constexpr int kIsland = 50;
  const int islands = columns / kIsland;
  const double width = columns + (islands - 1) * 4.0;
  Grid g;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c)
      g.verts.push_back({c * 0.01f, r * 0.01f, 0.05f * static_cast<float>(std::sin(c * 0.05))});
  for (int i = 0; i < islands; ++i)
    for (int r = 0; r <= rows; ++r)
      for (int c = 0; c <= kIsland; ++c)
        g.mapVerts.push_back({static_cast<float>((i * (kIsland + 4) + c) / width), static_cast<float>(double(r) / rows), 0});
  auto v = [&](int r, int c) { return static_cast<DWORD>(r * (columns + 1) + c); };
  auto t = [&](int island, int r, int c) { return static_cast<DWORD>((island * (rows + 1) + r) * (kIsland + 1) + c); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int island = c / kIsland, local = c % kIsland;
      const DWORD q[4] = {v(r, c), v(r, c + 1), v(r + 1, c + 1), v(r + 1, c)};
      const DWORD m[4] = {t(island, r, local), t(island, r, local + 1), t(island, r + 1, local + 1),
                          t(island, r + 1, local)};
      for (const int* k : {(const int[]){0, 1, 2}, (const int[]){0, 2, 3}}) {
        Face f;
        TVFace tv;
        for (int j = 0; j < 3; ++j) {
          f.v[j] = q[k[j]];
          tv.t[j] = m[k[j]];
        }
        g.faces.push_back(f);
        g.mapFaces.push_back(tv);
      }
    }
  g.findings.assign(g.faces.size(), kFaceReportPlaced);
  return g;
}

void BM_CheckLayout(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0)), rows = columns / 2;
  const Grid g = MakeGrid(columns, rows);
  check::LayoutInput in;
  in.mapFaces = g.mapFaces.data();
  in.faceCount = static_cast<int>(g.mapFaces.size());
  in.mapVerts = g.mapVerts.data();
  in.mapVertCount = static_cast<int>(g.mapVerts.size());
  in.faces = g.faces.data();
  in.worldVerts = g.verts.data();
  in.vertCount = static_cast<int>(g.verts.size());
  in.findings = g.findings.data();
  check::CheckSettings settings;
  settings.width = settings.height = 4096;
  settings.udimTiles = state.range(1) != 0;
  settings.minPadding = 16;
  settings.density = std::pair(1.0, 1e5);
  for (auto _ : state) {
    check::NodeReport report;
    if (!check::CheckLayout(in, settings, &report)) state.SkipWithError("out of memory");
    benchmark::DoNotOptimize(report.minGap);
  }
  state.counters["faces"] = static_cast<double>(in.faceCount);
  state.counters["faces_per_s"] =
      benchmark::Counter(static_cast<double>(in.faceCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CheckLayout)
    ->ArgsProduct({{500, 1000, 2000}, {0, 1}})
    ->ArgNames({"columns", "udim"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
