// Timings of the render driver on a generated 1,000,000-triangle mesh into a 4096 x 4096
// image: the wireframe pass (image fill included), and the bake pass with one texture and
// with six projection textures (no spline blending). RenderLayout runs through a utility
// wired to a headless panel, as the plug-in's panel drives it. Argument: threads (1, or 0 for
// all of the machine's), so that one run compares the two.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/sphere_grid.h"

namespace {

using namespace bench_scene;

constexpr int kImageSize = 4096;

// One scene for all benchmarks: building the mesh and its edge table is not timed.
struct BenchScene {
  BenchScene() : scene(kImageSize, kImageSize) {
    node = scene.AddNode(SphereGrid());
    LayoutScene::Geom(node)->SetRenderMeshMode(GeomObject::RenderMeshMode::Shared);
    scene.u.pickedNode = node;
    scene.u.RebuildEdgeTable();
    single = MakeStd(MakeTexture(1, Checker(0xFF00)));
    auto multi = std::make_shared<standalone::MultiMaterial>();
    multi->slots.push_back(nullptr);
    for (int n = 2; n <= 7; ++n) multi->slots.push_back(MakeStd(MakeTexture(1, Checker(n * 0x2000))));
    six = multi;
  }
  LayoutScene scene;
  SceneNode* node;
  std::shared_ptr<standalone::Material> single, six;
};

BenchScene& Scene() {
  static BenchScene* scene = new BenchScene;  // lives for the process
  return *scene;
}

void Render(benchmark::State& state, bool texture, std::shared_ptr<standalone::Material> material) {
  BenchScene& b = Scene();
  b.scene.u.settings.textureMapTriangles = texture ? 1 : 0;
  b.scene.u.settings.splineBlending = 0;
  b.node->SetMaterial(std::move(material));
  if (state.range(0) > 0) setenv("MAPLOOM_THREADS", std::to_string(state.range(0)).c_str(), 1);
  else unsetenv("MAPLOOM_THREADS");
  b.scene.u.RenderLayout();  // creates the output image outside the timing
  for (auto _ : state) {
    b.scene.u.RenderLayout();
    benchmark::DoNotOptimize(b.scene.Image()->At(kImageSize / 2, kImageSize / 2));
  }
  unsetenv("MAPLOOM_THREADS");
  state.counters["faces"] = 2.0 * kQuadsU * kQuadsV;
}

void BM_WireframePass(benchmark::State& state) { Render(state, false, nullptr); }
void BM_BakeOneTexture(benchmark::State& state) { Render(state, true, Scene().single); }
void BM_BakeSixProjections(benchmark::State& state) { Render(state, true, Scene().six); }

BENCHMARK(BM_WireframePass)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BakeOneTexture)->ArgName("threads")->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BakeSixProjections)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
