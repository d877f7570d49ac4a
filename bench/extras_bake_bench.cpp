// Timings of the bake pass with the Extras page's additions, on a generated 1,000,000-
// triangle mesh into a 4096 x 4096 image, one texture: Bake mirrored faces off and on over a
// counter-clockwise layout (the cost of the winding test alone: aim within 5 %), on over a
// layout whose every other quad is mirrored (those faces are now drawn too), and the bake with
// the coverage that padding and the transparent background need.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/sphere_grid.h"
#include "extras/extras_test_scene.h"

namespace {

using namespace bench_scene;

constexpr int kImageSize = 4096;

// One scene for all benchmarks, both meshes built once: not timed.
struct BenchScene {
  BenchScene() : scene(kImageSize, kImageSize) {
    plain = scene.AddNode(SphereGrid(false), "plain");
    mirrored = scene.AddNode(SphereGrid(true), "mirrored");
    for (SceneNode* n : {plain, mirrored}) {
      LayoutScene::Geom(n)->SetRenderMeshMode(GeomObject::RenderMeshMode::Shared);
      n->SetMaterial(MakeStd(MakeTexture(1, Checker(0xFF00))));
    }
    scene.u.settings.textureMapTriangles = 1;
  }
  ExtrasScene scene;
  SceneNode* plain;
  SceneNode* mirrored;
};

BenchScene& Scene() {
  static BenchScene* scene = new BenchScene;  // lives for the process
  return *scene;
}

void Bake(benchmark::State& state, bool mirroredLayout, const ExtrasSettings& extras) {
  BenchScene& b = Scene();
  b.scene.extras.settings = extras;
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
