// Timings of the Extras passes at 4096 x 4096 on a generated 1,000,000-triangle layout (the
// grid of layout_bench: 1000 x 500 quads over the unit square, two triangles each):
// - padding 16 px after a bake of that layout (the gaps are the rim the layout leaves free),
//   and of the same layout with every quad shrunk to an island of its own (gaps everywhere);
// - the "check" face fill at 50 % (overlap search included) and the material fill;
// - the wireframe's edges as anti-aliased width-2 strokes, one by one and as a batch, against
//   DrawLine of the same edges.
// Thread counts: the passes' own (0 = the machine's) unless the name says /threads:N.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "extras/passes/coverage_mask.h"
#include "extras/passes/face_fill.h"
#include "extras/passes/padding.h"
#include "extras/passes/stroke.h"
#include "extras/passes/stroke_batch.h"
#include "layout/layout_pixel_mapping.h"
#include "raster/line.h"
#include "standalone/runtime/memory_bitmap.h"

namespace {

using standalone::MemoryBitmap;

constexpr int kImageSize = 4096;
constexpr int kQuadsU = 1000, kQuadsV = 500;

struct Layout {
  std::vector<Point3> verts;
  std::vector<TVFace> faces;
  std::vector<Face> meshFaces;
  FillLayout View() const {
    return {faces.data(),     static_cast<int>(faces.size()),
            verts.data(),     static_cast<int>(verts.size()),
            meshFaces.data(), nullptr};
  }
};

// The grid, counter-clockwise; `shrink` > 0 pulls each quad's corners towards its centre
// (the quads then have map vertices of their own: 500,000 islands).
Layout Grid(float shrink) {
  Layout l;
  const int cols = kQuadsU + 1;
  auto uv = [](int i, int j) { return Point3{0.999f * i / kQuadsU, 0.999f * j / kQuadsV, 0.0f}; };
  for (int j = 0; j < kQuadsV; ++j)
    for (int i = 0; i < kQuadsU; ++i) {
      DWORD c[4];
      if (shrink > 0) {
        const Point3 centre = (uv(i, j) + uv(i + 1, j + 1)) * 0.5f;
        const Point3 corner[4] = {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)};
        for (int k = 0; k < 4; ++k) {
          c[k] = static_cast<DWORD>(l.verts.size());
          l.verts.push_back(corner[k] + (centre - corner[k]) * shrink);
        }
      } else {
        const auto a = static_cast<DWORD>(j * cols + i);
        c[0] = a, c[1] = a + 1, c[2] = a + 1 + cols, c[3] = a + cols;
      }
      for (const auto& t : {std::array<DWORD, 3>{c[0], c[1], c[2]}, std::array<DWORD, 3>{c[0], c[2], c[3]}}) {
        TVFace f;
        for (int k = 0; k < 3; ++k) f.t[k] = t[static_cast<std::size_t>(k)];
        l.faces.push_back(f);
        Face m;
        m.setMatID(static_cast<WORD>((i / 50 + j / 50) % 7));
        l.meshFaces.push_back(m);
      }
    }
  if (shrink <= 0)
    for (int j = 0; j <= kQuadsV; ++j)
      for (int i = 0; i <= kQuadsU; ++i) l.verts.push_back(uv(i, j));
  return l;
}

const Layout& SharedGrid() {
  static const Layout* l = new Layout(Grid(0));
  return *l;
}
const Layout& Islands() {
  static const Layout* l = new Layout(Grid(0.2f));
  return *l;
}

MemoryBitmap* Image() {
  static MemoryBitmap* image = MemoryBitmap::Create(kImageSize, kImageSize);
  return image;
}

// The bake's coverage of a layout: every face as a textured triangle at (u W, v H).
CoverageMask Baked(const Layout& l) {
  CoverageMask mask;
  mask.Allocate(kImageSize, kImageSize);
  for (const TVFace& f : l.faces) {
    TexVertex v[3];
    for (int k = 0; k < 3; ++k) {
      const Point3& p = l.verts[f.t[k]];
      v[k] = {p.x * kImageSize, p.y * kImageSize, 1.0f, p.x, p.y};
    }
    MarkTriangleCoverage(v, &mask);
  }
  return mask;
}

// The coverage the bake records: every face of the layout marked.
void BM_CoverageMask(benchmark::State& state) {
  const Layout& l = SharedGrid();
  CoverageMask mask;
  mask.Allocate(kImageSize, kImageSize);
  for (auto _ : state) {
    for (const TVFace& f : l.faces) {
      TexVertex v[3];
      for (int k = 0; k < 3; ++k) {
        const Point3& p = l.verts[f.t[k]];
        v[k] = {p.x * kImageSize, p.y * kImageSize, 1.0f, p.x, p.y};
      }
      MarkTriangleCoverage(v, &mask);
    }
    benchmark::DoNotOptimize(mask.covered.data());
  }
  state.counters["faces"] = static_cast<double>(l.faces.size());
}
BENCHMARK(BM_CoverageMask)->Unit(benchmark::kMillisecond)->UseRealTime();

void FillBaked(MemoryBitmap* image, const CoverageMask& mask) {
  for (std::size_t i = 0; i < mask.covered.size(); ++i)
    image->pixels()[i] =
        mask.covered[i] ? BMM_Color_64{static_cast<WORD>(i * 7), static_cast<WORD>(i >> 8), 0x4000, 0xFFFF}
                        : BMM_Color_64{0, 0, 0, 0};
}

void Padding(benchmark::State& state, const Layout& l) {
  static std::vector<CoverageMask>* masks = new std::vector<CoverageMask>(2);
  CoverageMask& mask = (*masks)[&l == &SharedGrid() ? 0 : 1];
  if (mask.width == 0) mask = Baked(l);
  MemoryBitmap* image = Image();
  std::size_t baked = 0;
  for (std::uint8_t c : mask.covered) baked += c;
  for (auto _ : state) {
    state.PauseTiming();
    FillBaked(image, mask);
    state.ResumeTiming();
    benchmark::DoNotOptimize(PadBakedPixels(image, mask, 16, static_cast<int>(state.range(0))));
  }
  state.counters["unbaked"] = static_cast<double>(mask.covered.size() - baked);
}
void BM_PaddingGrid(benchmark::State& state) { Padding(state, SharedGrid()); }
void BM_PaddingIslands(benchmark::State& state) { Padding(state, Islands()); }
BENCHMARK(BM_PaddingGrid)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaddingIslands)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Fill(benchmark::State& state, FaceFillMode mode) {
  MemoryBitmap* image = Image();
  for (auto _ : state) {
    state.PauseTiming();
    image->Fill(0, 0, 0, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        FillLayoutFaces(image, SharedGrid().View(), mode, 50, static_cast<int>(state.range(0))));
  }
}
void BM_FillCheck(benchmark::State& state) { Fill(state, FaceFillMode::Check); }
void BM_FillMaterial(benchmark::State& state) { Fill(state, FaceFillMode::Material); }
BENCHMARK(BM_FillCheck)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillMaterial)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The wireframe's edges of the grid (each once), mapped as the wireframe maps them.
struct Edge {
  LayoutPixel a, b;
};
const std::vector<Edge>& Edges() {
  static const std::vector<Edge>* edges = [] {
    const Layout& l = SharedGrid();
    std::vector<std::pair<DWORD, DWORD>> pairs;
    for (const TVFace& f : l.faces)
      for (int k = 0; k < 3; ++k)
        pairs.emplace_back(std::min(f.t[k], f.t[(k + 1) % 3]), std::max(f.t[k], f.t[(k + 1) % 3]));
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    auto* out = new std::vector<Edge>;
    for (const auto& [a, b] : pairs) {
      Edge e;
      MapLayoutPixel(l.verts[a], kImageSize, kImageSize, &e.a);
      MapLayoutPixel(l.verts[b], kImageSize, kImageSize, &e.b);
      out->push_back(e);
    }
    return out;
  }();
  return *edges;
}

void BM_WireframeDrawLine(benchmark::State& state) {
  MemoryBitmap* image = Image();
  Edges();  // built outside the timing
  for (auto _ : state) {
    state.PauseTiming();
    image->Fill(0, 0, 0, 0);
    state.ResumeTiming();
    for (const Edge& e : Edges()) DrawLine(e.a.x, e.a.y, e.b.x, e.b.y, 0xFF00, 0xFF00, 0xFF00, image, 1);
  }
  state.counters["edges"] = static_cast<double>(Edges().size());
}
void BM_WireframeStroke(benchmark::State& state) {
  MemoryBitmap* image = Image();
  const StrokeStyle style{static_cast<int>(state.range(0)), state.range(1) != 0, true};
  Edges();
  for (auto _ : state) {
    state.PauseTiming();
    image->Fill(0, 0, 0, 0);
    state.ResumeTiming();
    for (const Edge& e : Edges())
      DrawStroke(image, e.a.x, e.a.y, e.b.x, e.b.y, 0xFF00, 0xFF00, 0xFF00, style);
  }
  state.counters["edges"] = static_cast<double>(Edges().size());
}
// The same strokes through a StrokeBatch (collected, then drawn in bands on threads).
void BM_WireframeStrokeBatch(benchmark::State& state) {
  MemoryBitmap* image = Image();
  const StrokeStyle style{static_cast<int>(state.range(0)), state.range(1) != 0, true};
  Edges();
  for (auto _ : state) {
    state.PauseTiming();
    image->Fill(0, 0, 0, 0);
    state.ResumeTiming();
    StrokeBatch batch(style);
    for (const Edge& e : Edges()) batch.Add(e.a.x, e.a.y, e.b.x, e.b.y, 0xFF00, 0xFF00, 0xFF00);
    batch.Draw(image, static_cast<int>(state.range(2)));
  }
  state.counters["edges"] = static_cast<double>(Edges().size());
}
BENCHMARK(BM_WireframeStrokeBatch)
    ->Args({2, 1, 0})
    ->Args({2, 1, 1})
    ->ArgNames({"width", "aa", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WireframeDrawLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WireframeStroke)
    ->Args({2, 1})
    ->Args({2, 0})
    ->Args({1, 1})
    ->ArgNames({"width", "aa"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
