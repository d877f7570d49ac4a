// Throughput of the per-pixel paths: wireframe lines and textured triangles drawn through
// the host bitmap interface into a 4096 x 4096 standalone bitmap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "raster/line.h"
#include "raster/textured_triangle.h"
#include "standalone/runtime/memory_bitmap.h"

namespace {

using standalone::MemoryBitmap;
constexpr int kSize = 4096;

// The destination, its pages touched once so that the first pass does not pay for them.
MemoryBitmap* Image() {
  static MemoryBitmap* image = [] {
    MemoryBitmap* created = MemoryBitmap::Create(kSize, kSize);
    created->Fill(0, 0, 0, 0);
    return created;
  }();
  return image;
}

// Lines of 1 to 16 pixels in every direction, scattered over the image, in wrap mode as the
// wireframe draws them.
void BM_DrawLine(benchmark::State& state) {
  const int count = 1 << 20;
  std::vector<int> ends(static_cast<std::size_t>(count) * 4);
  unsigned seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  long pixels = 0;
  for (int i = 0; i < count; ++i) {
    const int x = static_cast<int>(next() % kSize), y = static_cast<int>(next() % kSize);
    const int dx = static_cast<int>(next() % 31) - 15, dy = static_cast<int>(next() % 31) - 15;
    ends[i * 4 + 0] = x, ends[i * 4 + 1] = y, ends[i * 4 + 2] = x + dx, ends[i * 4 + 3] = y + dy;
    pixels += 1 + std::max(std::abs(dx), std::abs(dy));
  }
  MemoryBitmap* image = Image();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i)
      DrawLine(ends[i * 4 + 0], ends[i * 4 + 1], ends[i * 4 + 2], ends[i * 4 + 3], 0xFF00, 0x8000, 0, image, 1);
    benchmark::ClobberMemory();
  }
  state.counters["lines/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawLine)->Unit(benchmark::kMillisecond);

// About 1,000,000 small triangles (two per cell of a 708 x 708 grid, cells of 5.8 pixels)
// tiling the image, each with its own depths, sampling a 256 x 256 texture.
void BM_DrawTexturedTriangle(benchmark::State& state) {
  const int cells = 708;
  const float cell = static_cast<float>(kSize - 1) / cells;
  std::vector<TexVertex> vertices;
  vertices.reserve(static_cast<std::size_t>(cells) * cells * 6);
  for (int r = 0; r < cells; ++r) {
    for (int c = 0; c < cells; ++c) {
      const float x0 = c * cell, y0 = r * cell, x1 = x0 + cell, y1 = y0 + cell;
      auto vert = [&](float x, float y) {
        const float z = 1.0f + 0.5f * (x + y) / kSize;
        return TexVertex{x, y, z, x / kSize, y / kSize};
      };
      vertices.insert(vertices.end(), {vert(x0, y0), vert(x1, y0), vert(x1, y1)});
      vertices.insert(vertices.end(), {vert(x0, y0), vert(x1, y1), vert(x0, y1)});
    }
  }
  MemoryBitmap* texture = MemoryBitmap::Create(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      BMM_Color_64 p{static_cast<WORD>(x * 257), static_cast<WORD>(y * 257), 0x4000, 0xFFFF};
      texture->PutPixels(x, y, 1, &p);
    }
  MemoryBitmap* image = Image();
  const long triangles = static_cast<long>(vertices.size() / 3);
  for (auto _ : state) {
    for (long t = 0; t < triangles; ++t) DrawTexturedTriangle(image, &vertices[t * 3], texture, 0xFFFF);
    benchmark::ClobberMemory();
  }
  // Every pixel of the tiled square is drawn once per pass.
  const double pixels = static_cast<double>(kSize - 1) * (kSize - 1);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pixels/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
  texture->DeleteThis();
}
BENCHMARK(BM_DrawTexturedTriangle)->Unit(benchmark::kMillisecond);

// Textured triangles by span length and depth: a grid of `cells` x `cells` cells over the
// image (two triangles each; 708 cells give about 1,000,000 triangles of 17 pixels, spans of
// 2 to 6 pixels, as a 1M-face layout baked at 4096 x 4096 has; 32 cells give spans of up to
// 128 pixels), with z = 1 at every corner (a flat layout, as model files give) or depths
// varying across the image (perspective).
void BM_DrawTexturedGrid(benchmark::State& state) {
  const int cells = static_cast<int>(state.range(0));
  const bool perspective = state.range(1) != 0;
  const float cell = static_cast<float>(kSize - 1) / cells;
  std::vector<TexVertex> vertices;
  vertices.reserve(static_cast<std::size_t>(cells) * cells * 6);
  auto vert = [&](float x, float y) {
    const float z = perspective ? 1.0f + 0.5f * (x + y) / kSize : 1.0f;
    return TexVertex{x, y, z, x / kSize, y / kSize};
  };
  for (int r = 0; r < cells; ++r)
    for (int c = 0; c < cells; ++c) {
      const float x0 = c * cell, y0 = r * cell, x1 = x0 + cell, y1 = y0 + cell;
      vertices.insert(vertices.end(), {vert(x0, y0), vert(x1, y0), vert(x1, y1)});
      vertices.insert(vertices.end(), {vert(x0, y0), vert(x1, y1), vert(x0, y1)});
    }
  MemoryBitmap* texture = MemoryBitmap::Create(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      texture->pixels()[y * 256 + x] = BMM_Color_64{static_cast<WORD>(x * 257), static_cast<WORD>(y * 257), 0x4000, 0xFFFF};
  MemoryBitmap* image = Image();
  const long triangles = static_cast<long>(vertices.size() / 3);
  for (auto _ : state) {
    for (long t = 0; t < triangles; ++t) DrawTexturedTriangle(image, &vertices[t * 3], texture, 0xFFFF);
    benchmark::ClobberMemory();
  }
  const double pixels = static_cast<double>(kSize - 1) * (kSize - 1);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["pixels/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
  texture->DeleteThis();
}
BENCHMARK(BM_DrawTexturedGrid)
    ->ArgNames({"cells", "perspective"})
    ->ArgsProduct({{708, 32}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
