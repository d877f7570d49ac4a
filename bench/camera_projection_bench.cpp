// The camera projection on plain arrays: a sphere band of 100,000 triangles laid out over the
// whole layout, photographed by 24 pinhole cameras of 2048 x 1536 around and above it, into a
// 4096 x 4096 layout; with 1, 2, 4, 8 and 24 of those cameras to show the cost per camera.
// The photos are patterns, not renders: the pass's cost does not depend on what they show.
// Reports the pass's own step timings as counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "extras/cameras/camera_projection.h"
#include "extras/cameras/projection_test_support.h"

namespace {

using projection_test::Vec;

constexpr int kQuadsU = 250, kQuadsV = 200;  // 100,000 triangles

struct Scene {
  projection_test::TestMesh mesh;
  std::vector<ProjectionPhoto> photos;
  Scene() {
    const int cols = kQuadsU + 1, rows = kQuadsV + 1;
    const double pi = 3.14159265358979323846;
    for (int j = 0; j < rows; ++j) {
      const double phi = pi * (0.05 + 0.9 * j / kQuadsV);
      for (int i = 0; i < cols; ++i) {
        const double theta = 2.0 * pi * i / kQuadsU;
        for (double x : {std::cos(theta) * std::sin(phi), std::sin(theta) * std::sin(phi), std::cos(phi)})
          mesh.positions.push_back(static_cast<float>(x));
        mesh.uvs.push_back(static_cast<float>(static_cast<double>(i) / kQuadsU));
        mesh.uvs.push_back(static_cast<float>(1.0 - static_cast<double>(j) / kQuadsV));
      }
    }
    for (int j = 0; j < kQuadsV; ++j)
      for (int i = 0; i < kQuadsU; ++i) {
        const int a = j * cols + i, b = a + 1, c = a + 1 + cols, d = a + cols;
        for (int k : {a, d, c, a, c, b}) {  // outward, counter-clockwise in the layout
          mesh.faces.push_back(k);
          mesh.uvFaces.push_back(k);
        }
      }
    // 24 cameras: three rings of eight at heights -1.5, 0, 1.5, distance 3.5.
    std::vector<BMM_Color_64> pixels(2048 * 1536);
    for (int y = 0; y < 1536; ++y)
      for (int x = 0; x < 2048; ++x)
        pixels[y * 2048 + x] = {static_cast<WORD>(x * 31), static_cast<WORD>(y * 41),
                                static_cast<WORD>((x ^ y) * 17), 0xffff};
    for (int ring = 0; ring < 3; ++ring)
      for (int k = 0; k < 8; ++k) {
        const double a = 2 * pi * (k + 0.5 * ring) / 8;
        const Vec eye = {3.5 * std::cos(a), 3.5 * std::sin(a), 1.5 * (ring - 1)};
        ProjectionPhoto p;
        p.Assign(projection_test::Pinhole(2048, 1536, 1900),
                 projection_test::LookAt(eye, {0, 0, 0}, {0, 0, 1}), 2048, 1536, pixels.data(), nullptr);
        photos.push_back(std::move(p));
      }
  }
};

const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

void BM_CameraProjection(benchmark::State& state) {
  const Scene& scene = TheScene();
  const int cameras = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
  const WorldTriangles world = scene.mesh.World();
  ProjectionInput in;
  in.mesh = scene.mesh.Layout();
  in.occluders = &world;
  in.occluderCount = 1;
  // Spread the cameras used over all three rings.
  std::vector<ProjectionPhoto> photos;
  for (int c = 0; c < cameras; ++c) photos.push_back(scene.photos[(c * 24 / cameras) % 24]);
  in.photos = photos.data();
  in.photoCount = cameras;
  std::vector<std::uint16_t> image(4 * static_cast<std::size_t>(size) * size);
  ProjectionResult result;
  for (auto _ : state) {
    if (!ProjectPhotos(in, size, size, image.data(), &result)) state.SkipWithError("out of memory");
    benchmark::DoNotOptimize(image.data());
  }
  for (const auto& [step, seconds] : result.figures.timings) state.counters[step] = seconds;
  state.counters["unseen%"] = 100.0 * result.figures.texelsUnseen / std::max(1LL, result.figures.texels);
}

BENCHMARK(BM_CameraProjection)
    ->ArgsProduct({{1, 2, 4, 8, 24}, {4096}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
