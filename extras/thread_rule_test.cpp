// The one thread rule over a whole render: with MAPLOOM_THREADS=1 a render that bakes, pads,
// clears the background, fills the faces in check mode and draws anti-aliased wide strokes
// starts no thread at all; with MAPLOOM_THREADS=4 the same render does start some (so the
// count below sees them). Every thread of this program is started through pthread_create,
// which this file defines in front of the C library's to count the calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "extras/extras_test_scene.h"
#include "tests/thread_count.h"

namespace {

std::atomic<int> threadsStarted{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  threadsStarted.fetch_add(1);
  return next(thread, attributes, start, argument);
}

namespace layout_test {
namespace {

// A grid of n x n quads over the whole layout, two faces each, textured through channel 1.
Mesh Grid(int n) {
  std::vector<Point3> verts;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      verts.push_back({static_cast<float>(i) / n * 0.9f + 0.05f, static_cast<float>(j) / n * 0.9f + 0.05f, 0});
  std::vector<Tri> faces;
  const auto at = [n](int i, int j) { return static_cast<DWORD>(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  Mesh mesh = MakeMesh(verts, faces);
  SetChannel(mesh, 1, verts, faces);
  return mesh;
}

// Threads started by one render (edge table, bake, padding, background, fill, strokes).
int ThreadsOfOneRender(int threads) {
  const maploom_test::ThreadCount count(threads);
  ExtrasScene scene(512, 512);
  scene.u.settings.textureMapTriangles = 1;
  scene.Check(kOverlayWireframe, true);
  scene.extras.settings.padding = 4;
  scene.extras.settings.transparentBackground = 1;
  scene.extras.settings.fill = FaceFillMode::Check;
  scene.extras.settings.lineWidth = 3;
  scene.extras.settings.antialias = 1;
  SceneNode* node = scene.AddNode(Grid(60));
  node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(1, 1, {{0x8000, 0x4000, 0x2000, 0xFFFF}}))));
  const int before = threadsStarted.load();
  scene.Pick(node);
  const int started = threadsStarted.load() - before;
  EXPECT_NE(scene.Image()->At(256, 256), kBackground) << "the render drew nothing";
  return started;
}

TEST(ThreadRule, OneThreadMeansNoThreadIsStartedByAnyPass) {
  ASSERT_GT(ThreadsOfOneRender(4), 0) << "the render does not start threads at all: the check sees nothing";
  EXPECT_EQ(ThreadsOfOneRender(1), 0);
}

}  // namespace
}  // namespace layout_test
