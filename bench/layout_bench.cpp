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

#include "layout/test_scene.h"

namespace {

using namespace layout_test;

constexpr int kImageSize = 4096;
constexpr int kQuadsU = 1000, kQuadsV = 500;  // two triangles per quad: 1,000,000 faces

// A sphere band of kQuadsU x kQuadsV quads, so that face normals point every way; its layout
// (channel 1, also the texture channel) is the grid spread over the unit square,
// counter-clockwise.
Mesh SphereGrid() {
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
      for (const Tri& t : {Tri{a, b, c}, Tri{a, c, d}}) {
        for (int k = 0; k < 3; ++k) {
          mesh.faces()[f].v[k] = t[static_cast<std::size_t>(k)];
          mesh.mapFaces(1)[f].t[k] = t[static_cast<std::size_t>(k)];
        }
        ++f;
      }
    }
  mesh.buildNormals();
  return mesh;
}

MemoryBitmap* Checker(int shade) {
  MemoryBitmap* image = MemoryBitmap::Create(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      image->pixels()[y * 256 + x] = ((x ^ y) & 16) ? BMM_Color_64{static_cast<WORD>(shade), 0x8000, 0, 0}
                                                    : BMM_Color_64{0, 0, static_cast<WORD>(shade), 0};
  return image;
}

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
BENCHMARK(BM_BakeOneTexture)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BakeSixProjections)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
