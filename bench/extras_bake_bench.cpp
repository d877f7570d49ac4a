// Timings of the bake pass with the Extras page's additions, on a generated 1,000,000-
// triangle mesh into a 4096 x 4096 image, one texture: Bake mirrored faces off and on over a
// counter-clockwise layout (the cost of the winding test alone: aim within 5 %), on over a
// layout whose every other quad is mirrored (those faces are now drawn too), and the bake with
// the coverage that padding and the transparent background need.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "layout/test_scene.h"

namespace {

using namespace layout_test;

constexpr int kImageSize = 4096;
constexpr int kQuadsU = 1000, kQuadsV = 500;  // two triangles per quad: 1,000,000 faces

// A sphere band of quads whose layout is the grid spread over the unit square; with
// `mirrored`, every other quad's layout faces are wound clockwise.
Mesh SphereGrid(bool mirrored) {
  const int cols = kQuadsU + 1, rows = kQuadsV + 1;
  Mesh mesh;
  mesh.setNumVerts(cols * rows);
  mesh.setNumFaces(2 * kQuadsU * kQuadsV);
  mesh.setMapSupport(1, true);
  mesh.setNumMapVerts(1, cols * rows);
  const double pi = 3.14159265358979323846;
  for (int j = 0; j < rows; ++j) {
    const double phi = pi * (0.05 + 0.9 * j / kQuadsV);
    for (int i = 0; i < cols; ++i) {
      const double theta = 2.0 * pi * i / kQuadsU;
      const int k = j * cols + i;
      mesh.setVert(k, {static_cast<float>(std::cos(theta) * std::sin(phi)),
                       static_cast<float>(std::sin(theta) * std::sin(phi)), static_cast<float>(std::cos(phi))});
      mesh.mapVerts(1)[k] = {0.999f * i / kQuadsU, 0.999f * j / kQuadsV, 0.0f};
    }
  }
  int f = 0;
  for (int j = 0; j < kQuadsV; ++j)
    for (int i = 0; i < kQuadsU; ++i) {
      const auto a = static_cast<DWORD>(j * cols + i), b = a + 1, c = a + 1 + cols, d = a + cols;
      const bool flip = mirrored && (i + j) % 2 == 1;
      for (const Tri& t : {Tri{a, b, c}, Tri{a, c, d}}) {
        for (int k = 0; k < 3; ++k) {
          mesh.faces()[f].v[k] = t[static_cast<std::size_t>(k)];
          mesh.mapFaces(1)[f].t[k] = t[static_cast<std::size_t>(flip && k > 0 ? 3 - k : k)];
        }
        ++f;
      }
    }
  mesh.buildNormals();
  return mesh;
}

MemoryBitmap* Checker() {
  MemoryBitmap* image = MemoryBitmap::Create(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      image->pixels()[y * 256 + x] = ((x ^ y) & 16) ? BMM_Color_64{0xFF00, 0x8000, 0, 0} : BMM_Color_64{0, 0, 0xFF00, 0};
  return image;
}

// One scene for all benchmarks, both meshes built once: not timed.
struct BenchScene {
  BenchScene() : scene(kImageSize, kImageSize) {
    plain = scene.AddNode(SphereGrid(false), "plain");
    mirrored = scene.AddNode(SphereGrid(true), "mirrored");
    for (SceneNode* n : {plain, mirrored}) {
      LayoutScene::Geom(n)->SetRenderMeshMode(GeomObject::RenderMeshMode::Shared);
      n->SetMaterial(MakeStd(MakeTexture(1, Checker())));
    }
    scene.u.settings.textureMapTriangles = 1;
  }
  LayoutScene scene;
  SceneNode* plain;
  SceneNode* mirrored;
};

BenchScene& Scene() {
  static BenchScene* scene = new BenchScene;  // lives for the process
  return *scene;
}

void Bake(benchmark::State& state, bool mirroredLayout, const ExtrasSettings& extras) {
  BenchScene& b = Scene();
  b.scene.u.settings.extras = extras;
  b.scene.u.pickedNode = mirroredLayout ? b.mirrored : b.plain;
  b.scene.u.RenderLayout();  // creates the output image outside the timing
  for (auto _ : state) {
    b.scene.u.RenderLayout();
    benchmark::DoNotOptimize(b.scene.Image()->At(kImageSize / 2, kImageSize / 2));
  }
  state.counters["faces"] = 2.0 * kQuadsU * kQuadsV;
}

ExtrasSettings Mirrored() {
  ExtrasSettings s;
  s.bakeMirrored = 1;
  return s;
}

ExtrasSettings Covered() {
  ExtrasSettings s;
  s.transparentBackground = 1;
  return s;
}

void BM_BakeMirroredOff(benchmark::State& state) { Bake(state, false, ExtrasSettings{}); }
void BM_BakeMirroredOn(benchmark::State& state) { Bake(state, false, Mirrored()); }
void BM_BakeMirroredOnHalfMirroredLayout(benchmark::State& state) { Bake(state, true, Mirrored()); }
void BM_BakeWithCoverage(benchmark::State& state) { Bake(state, false, Covered()); }

BENCHMARK(BM_BakeMirroredOff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BakeMirroredOn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BakeMirroredOnHalfMirroredLayout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BakeWithCoverage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
