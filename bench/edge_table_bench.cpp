// Building the UV edge table of a large layout: a grid of 1,000,000 triangles whose map has
// a seam every 50 columns (the map vertices of a seam column are doubled), about 1.5 M
// distinct edges. Reports edges per second and the heap the table holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "host/mesh.h"
#include "layout/uv_edge_table.h"

namespace {

constexpr int kColumns = 500;  // quads across
constexpr int kRows = 1000;    // quads down: 2 x 500 x 1000 triangles
constexpr int kSeamEvery = 50;
constexpr int kChannel = 1;

Mesh MakeGridWithSeams() {
  const int across = kColumns + 1;
  const int seams = (kColumns - 1) / kSeamEvery;  // inner seam columns
  Mesh mesh;
  mesh.setNumVerts(across * (kRows + 1));
  mesh.setNumFaces(2 * kColumns * kRows);
  mesh.setMapSupport(kChannel, true);
  mesh.setNumMapVerts(kChannel, across * (kRows + 1) + seams * (kRows + 1));

  // Map vertex of grid corner (c, r) as seen from the quad in column q: a seam column's
  // corners have a second copy, used by the quads to its right.
  auto mapVert = [&](int c, int r, int q) {
    if (c % kSeamEvery == 0 && c > 0 && c < kColumns && q >= c)
      return static_cast<DWORD>(across * (kRows + 1) + (c / kSeamEvery - 1) * (kRows + 1) + r);
    return static_cast<DWORD>(r * across + c);
  };
  Face* faces = mesh.faces();
  TVFace* tv = mesh.mapFaces(kChannel);
  int f = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int q = 0; q < kColumns; ++q) {
      const DWORD a = mapVert(q, r, q), b = mapVert(q + 1, r, q);
      const DWORD c = mapVert(q + 1, r + 1, q), d = mapVert(q, r + 1, q);
      // Two triangles per quad, the diagonal hidden as a modeller leaves it.
      faces[f].flags = EDGE_A | EDGE_B;
      tv[f].t[0] = a, tv[f].t[1] = b, tv[f].t[2] = c;
      ++f;
      faces[f].flags = EDGE_B | EDGE_C;
      tv[f].t[0] = a, tv[f].t[1] = c, tv[f].t[2] = d;
      ++f;
    }
  }
  return mesh;
}

const Mesh& Grid() {
  static const Mesh mesh = MakeGridWithSeams();
  return mesh;
}

long CountEdges(const UVEdgeTable& table) {
  long edges = 0;
  for (int i = 0; i < table.Count(); ++i) edges += static_cast<long>(table.Edges(i).size());
  return edges;
}

void BM_BuildFromMesh(benchmark::State& state) {
  const Mesh& mesh = Grid();
  UVEdgeTable table;
  for (auto _ : state) {
    table.BuildFromMesh(mesh, kChannel);
    benchmark::DoNotOptimize(table.Count());
  }
  const long edges = CountEdges(table);
  state.counters["edges"] = static_cast<double>(edges);
  state.counters["triangles"] = mesh.getNumFaces();
  state.counters["edges/s"] = benchmark::Counter(static_cast<double>(edges), benchmark::Counter::kIsIterationInvariantRate);

  // Heap held by one table, measured from empty to built.
  table.Clear();
  const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
  table.BuildFromMesh(mesh, kChannel);
  const std::size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
  state.counters["table_MB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
  state.counters["bytes/edge"] = static_cast<double>(after - before) / static_cast<double>(edges);
}
// Real time per build, and the CPU seconds of every thread of the process (the build runs
// on PassThreadCount() threads: pin with taskset or set MAPLOOM_THREADS).
BENCHMARK(BM_BuildFromMesh)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
