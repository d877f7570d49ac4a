// The one thread rule over a whole render: with MAPLOOM_THREADS=1 a render that bakes, pads,
// clears the background, fills the faces in check mode and draws anti-aliased wide strokes
// starts no thread at all; with MAPLOOM_THREADS=4 the same render does start some (so the
// count below sees them). Without the variable, a thread pinned to one processor counts as
// MAPLOOM_THREADS=1: threads beyond the processors it may use would only take turns. Every thread of this program is started through pthread_create,
// which this file defines in front of the C library's to count the calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <optional>
#include <string>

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

// Threads started by one render (edge table, bake, padding, background, fill, strokes), with
// MAPLOOM_THREADS as set by the caller.
int ThreadsOfOneRenderAsSet() {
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

int ThreadsOfOneRender(int threads) {
  const maploom_test::ThreadCount count(threads);
  return ThreadsOfOneRenderAsSet();
}

// MAPLOOM_THREADS unset for one scope.
class NoThreadVariable {
 public:
  NoThreadVariable() {
    if (const char* old = std::getenv("MAPLOOM_THREADS")) old_ = old;
    unsetenv("MAPLOOM_THREADS");
  }
  ~NoThreadVariable() {
    if (old_) setenv("MAPLOOM_THREADS", old_->c_str(), 1);
  }
  NoThreadVariable(const NoThreadVariable&) = delete;
  NoThreadVariable& operator=(const NoThreadVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(ThreadRule, OneThreadMeansNoThreadIsStartedByAnyPass) {
  ASSERT_GT(ThreadsOfOneRender(4), 0) << "the render does not start threads at all: the check sees nothing";
  EXPECT_EQ(ThreadsOfOneRender(1), 0);
}

TEST(ThreadRule, AThreadPinnedToOneProcessorStartsNoThreadWithoutTheVariable) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &before)) ++first;
  ASSERT_LT(first, CPU_SETSIZE);
  const NoThreadVariable unset;
  if (CPU_COUNT(&before) > 1) {
    EXPECT_GT(ThreadsOfOneRenderAsSet(), 0) << "on all of its processors the render starts threads";
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // this thread only; the render runs on it
  const int started = ThreadsOfOneRenderAsSet();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(started, 0);
}

}  // namespace
}  // namespace layout_test
