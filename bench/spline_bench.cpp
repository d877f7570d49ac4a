// Speed of the multiresolution spline beside OpenCV's multi-band blender, on the same two
// 16-bit RGBA images and the same wavy circular mask, with the same number of levels (eight:
// seven bands and the top). SplineBlend's threads follow MAPLOOM_THREADS (1 = one thread);
// OpenCV runs with the same number of threads when MAPLOOM_THREADS is set, its default
// otherwise. OpenCV takes CV_16SC3, so it gets the colours halved into 16-bit signed.
//
//   MAPLOOM_THREADS=1 build/bench/spline_bench      one thread
//   build/bench/spline_bench                        all cores
//
// BM_SplineBake3 is the merges of a bake with four projections, sharing their buffers; its
// page_faults counter is per bake, BM_SplineBlend's per blend. BM_MemoryCopy measures the
// bandwidth that the passes' traffic is compared with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/resource.h>
#include <memory>
#include <thread>
#include <vector>

#include "spline/reference_spline.h"
#include "spline/spline_blend.h"
#include "spline/spline_memory.h"
#include "standalone/runtime/memory_bitmap.h"

#ifdef MAPLOOM_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/stitching/detail/blenders.hpp>
#endif

namespace {

struct Deleter {
  void operator()(standalone::MemoryBitmap* b) const { b->DeleteThis(); }
};
using Owned = std::unique_ptr<standalone::MemoryBitmap, Deleter>;

// Two smooth, textured images and other's alpha: 0xffff inside a circle with a wavy edge.
struct Pair {
  Owned main, other;
  explicit Pair(int n) : main(standalone::MemoryBitmap::Create(n, n)), other(standalone::MemoryBitmap::Create(n, n)) {
    std::uint32_t noise = 12345;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const double u = static_cast<double>(x) / n, v = static_cast<double>(y) / n;
        auto channel = [&](double f) { return static_cast<WORD>(std::lround(32767.5 + 32767.0 * f)); };
        const double grain = ((noise >> 16) & 0xff) / 255.0 - 0.5;
        BMM_Color_64& m = main->pixels()[static_cast<std::size_t>(y) * n + x];
        m = {channel(std::sin(9 * u) * 0.8 + 0.2 * grain), channel(std::cos(7 * v) * 0.8), channel(u - v), 0};
        BMM_Color_64& o = other->pixels()[static_cast<std::size_t>(y) * n + x];
        const double dx = u - 0.5, dy = v - 0.5;
        const double r = 0.3 + 0.03 * std::sin(12 * std::atan2(dy, dx));
        o = {channel(std::cos(5 * (u + v))), channel(0.9 * grain), channel(std::sin(11 * u * v)),
             static_cast<WORD>(dx * dx + dy * dy < r * r ? 0xffff : 0)};
      }
  }
};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

Pair& Images(int n) {
  static std::map<int, std::unique_ptr<Pair>> cache;
  auto& slot = cache[n];
  if (!slot) slot = std::make_unique<Pair>(n);
  return *slot;
}

template <int (*Blend)(Bitmap*, Bitmap*)>
void Spline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Pair& images = Images(n);
  Owned work(standalone::MemoryBitmap::Create(n, n));
  const std::size_t bytes = sizeof(BMM_Color_64) * static_cast<std::size_t>(n) * n;
  ResetSplinePeakBytes();
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(static_cast<void*>(work->pixels()), images.main->pixels(), bytes);
    state.ResumeTiming();
    const long before = MinorFaults();
    if (Blend(work.get(), images.other.get()) != 1) state.SkipWithError("blend failed");
    faults += MinorFaults() - before;
  }
  state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * n * n);
  state.counters["peak_bytes_per_pixel"] = static_cast<double>(SplinePeakBytes()) / (static_cast<double>(n) * n);
}

// The merges of one bake with four projections: three blends into the same output, sharing
// their working buffers. Time per bake.
void BM_SplineBake3(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Pair& images = Images(n);
  Owned work(standalone::MemoryBitmap::Create(n, n));
  const std::size_t bytes = sizeof(BMM_Color_64) * static_cast<std::size_t>(n) * n;
  ResetSplinePeakBytes();
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(static_cast<void*>(work->pixels()), images.main->pixels(), bytes);
    state.ResumeTiming();
    const long before = MinorFaults();
    {
      SplineBufferScope scope;
      for (int merge = 0; merge < 3; ++merge)
        if (SplineBlend(work.get(), images.other.get()) != 1) state.SkipWithError("blend failed");
    }
    faults += MinorFaults() - before;
  }
  state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * 3 * n * n);
  state.counters["peak_bytes_per_pixel"] = static_cast<double>(SplinePeakBytes()) / (static_cast<double>(n) * n);
}
BENCHMARK(BM_SplineBake3)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SplineBlend(benchmark::State& state) { Spline<SplineBlend>(state); }
void BM_PlainSplineBlend(benchmark::State& state) { Spline<PlainSplineBlend>(state); }

BENCHMARK(BM_SplineBlend)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSplineBlend)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine's memory bandwidth, for the bandwidth limit of the blend's passes: a copy of
// 256 MiB split over as many threads as the blend uses, bytes read + written per second.
void BM_MemoryCopy(benchmark::State& state) {
  const std::size_t bytes = std::size_t{256} << 20;
  std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  if (const char* text = std::getenv("MAPLOOM_THREADS")) threads = std::atoi(text);
  threads = threads < 1 ? 1 : threads;
  for (auto _ : state) {
    std::vector<std::thread> workers;
    const std::size_t share = bytes / static_cast<std::size_t>(threads);
    for (int i = 1; i < threads; ++i)
      workers.emplace_back([&, i] { std::memcpy(to.data() + share * i, from.data() + share * i, share); });
    std::memcpy(to.data(), from.data(), share);
    for (auto& worker : workers) worker.join();
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef MAPLOOM_HAVE_OPENCV
void BM_OpenCvMultiBand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (const char* threads = std::getenv("MAPLOOM_THREADS")) cv::setNumThreads(std::atoi(threads));
  Pair& images = Images(n);
  cv::Mat first(n, n, CV_16SC3), second(n, n, CV_16SC3), maskOther(n, n, CV_8U), maskMain(n, n, CV_8U);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const BMM_Color_64 m = images.main->At(x, y), o = images.other->At(x, y);
      first.at<cv::Vec3s>(y, x) = cv::Vec3s(m.r >> 1, m.g >> 1, m.b >> 1);
      second.at<cv::Vec3s>(y, x) = cv::Vec3s(o.r >> 1, o.g >> 1, o.b >> 1);
      maskOther.at<unsigned char>(y, x) = o.a >= 0x8000 ? 255 : 0;
      maskMain.at<unsigned char>(y, x) = o.a >= 0x8000 ? 0 : 255;
    }
  for (auto _ : state) {
    cv::detail::MultiBandBlender blender(/*try_gpu=*/false, /*num_bands=*/7);
    blender.prepare(cv::Rect(0, 0, n, n));
    blender.feed(first, maskMain, cv::Point(0, 0));
    blender.feed(second, maskOther, cv::Point(0, 0));
    cv::Mat result, resultMask;
    blender.blend(result, resultMask);
    benchmark::DoNotOptimize(result.data);
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_OpenCvMultiBand)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
