// The Burt-Adelson multiresolution spline ("A Multiresolution Spline With Application to Image
// Mosaics", 1983), fast: the same results as the literal version (reference_spline.cpp) bit for
// bit, computed with far less memory traffic.
//
// Only the two Gaussian pyramids are stored, as 16-bit RGBA (their values never leave
// 0 ... 0xffff): about 21 bytes per pixel, plus the collapsed levels 1 and 2 as 32-bit (5 bytes
// per pixel) instead of the literal 85. The band images are never stored: the collapse computes
// each row of level k from level k + 1 in one pass (expand main's, other's and the collapsed
// level above, take the band differences, blend under other's smoothed alpha, add). The result
// row overwrites main's level 0.
//
// On one thread (and an other that covers main) even less is stored, about 5.4 bytes per
// pixel: level 0 is read from the bitmaps row by row, once for the reduction and again for the
// result, and every collapsed level is a ring of rows computed just before the level below
// expands them (streamed_levels.cpp); fresh memory costs more here than reading the rows twice.
//
// Every buffer is had before main's first row is replaced, so nothing can fail after that.
// Each step is split into chunks of rows on one set of worker threads (kept for the bake inside
// a SplineBufferScope, with the buffers), joined before the next step. Host bitmaps are only
// touched on the caller's thread: it reads other while the workers reduce main's level 0, and
// writes the result back group by group while the workers are still collapsing level 0.
#include "spline/spline_blend.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "host/thread_count.h"
#include "host/win.h"
#include "spline/fused_pyramid.h"
#include "spline/pyramid_depth.h"
#include "spline/row_bands.h"
#include "spline/spline_memory.h"
#include "spline/streamed_levels.h"

namespace {

constexpr int kMaxLevels = 8;

// The working buffers of one blend. Inside a SplineBufferScope they outlive the call and the
// next blend of the same or a smaller size takes them over: no allocation, no page faults.
struct Buffers {
  struct Block {
    void* data = nullptr;
    std::size_t bytes = 0;
  };
  Block row, gm, go, collapsed, scratch;
  BandWorkers* workers = nullptr;
  void ReleaseAll() {
    for (Block* block : {&row, &gm, &go, &collapsed, &scratch}) {
      SplineRelease(block->data);
      *block = {};
    }
    delete workers;
    workers = nullptr;
  }
};

thread_local Buffers* kept = nullptr;  // the innermost scope's buffers on this thread

// The blocks one call works with: its own, or the scope's.
class CallBuffers {
 public:
  CallBuffers() : b_(kept != nullptr ? *kept : own_) {}
  ~CallBuffers() {
    if (&b_ == &own_ || failed_) b_.ReleaseAll();
  }
  // The block's storage of at least `bytes` bytes, or null (then everything is released).
  // `fresh` tells whether it was just allocated (its pages not yet touched).
  template <typename T>
  T* Get(Buffers::Block Buffers::*which, std::size_t bytes, bool large, bool* fresh = nullptr) {
    Buffers::Block& block = b_.*which;
    if (fresh != nullptr) *fresh = false;
    if (block.data == nullptr || block.bytes < bytes) {
      SplineRelease(block.data);
      block = {};
      block.data = large ? SplineAllocateLarge(bytes) : SplineAllocate(bytes);
      if (block.data == nullptr) {
        failed_ = true;
        return nullptr;
      }
      block.bytes = bytes;
      if (fresh != nullptr) *fresh = true;
    }
    return static_cast<T*>(block.data);
  }

  // Worker threads for `count` workers, started once per call or once per scope. Never throws:
  // without memory for them, the caller's thread does all the work.
  BandWorkers& Workers(int count) {
    if (b_.workers == nullptr || b_.workers->Workers() != count) {
      delete b_.workers;
      b_.workers = new (std::nothrow) BandWorkers(count);
    }
    return b_.workers != nullptr ? *b_.workers : single_;
  }

 private:
  Buffers own_;
  Buffers& b_;
  BandWorkers single_{1};
  bool failed_ = false;
};

bool MemoryError(const char* text) {
  MessageBoxA(nullptr, text, "Memory Error!", MB_OK);
  return false;
}

int Blend(Bitmap* main, Bitmap* other) {
  const int w0 = main->Width(), h0 = main->Height();
  if (w0 < 1 || h0 < 1) {
    MessageBoxA(nullptr, "Invalid size specified for bitmap.\n", "Dimension Error!", MB_OK);
    return 0;
  }

  // Level sizes and where each level starts in a pyramid (in pixels).
  const int top = SplineTopLevel(w0, h0);
  int w[kMaxLevels], h[kMaxLevels];
  std::size_t start[kMaxLevels + 1];
  w[0] = w0;
  h[0] = h0;
  start[0] = 0;
  for (int k = 0; k <= top; ++k) {
    if (k > 0) {
      w[k] = w[k - 1] / 2;
      h[k] = h[k - 1] / 2;
    }
    start[k + 1] = start[k] + static_cast<std::size_t>(w[k]) * h[k];
  }
  auto pixels = [&](int k) { return start[k + 1] - start[k]; };

  const int workers = PassThreadCount();
  // On one thread, with an other that covers main, level 0 is never stored: it is read from
  // the bitmaps row by row, once for the reduction and again for the result, which saves the
  // fresh memory of both level-0 images and their traffic.
  const bool streamed = workers == 1 && other->Width() >= w0 && other->Height() >= h0;
  const int lowest = streamed ? 1 : 0;  // the lowest level stored
  CallBuffers b;
  BandWorkers& pool = b.Workers(workers);
  // Fresh pages are faulted in (and cleared by the system) on first touch; touching each
  // page on all workers before the caller's thread copies the bitmaps in keeps that cost off
  // the single-threaded part. Reused buffers are already in place.
  auto touch = [&](std::uint16_t* image, std::size_t bytes, bool fresh) {
    if (!fresh) return;
    constexpr std::size_t kPage = 4096;
    auto* base = reinterpret_cast<unsigned char*>(image);
    const int pages = static_cast<int>((bytes + kPage - 1) / kPage);
    pool.Run(pages, 256, [&](int first, int last, int) {
      for (int page = first; page < last; ++page) base[kPage * page] = 0;
    });
  };

  auto* row = b.Get<BMM_Color_64>(&Buffers::row, sizeof(BMM_Color_64) * w0, false);
  if (row == nullptr) return MemoryError("Unable to create temporary bitmap line for Gaussian filter.\n");

  // All working memory first: once main's rows start to be replaced, nothing can fail.
  const std::size_t stride0 = 4 * static_cast<std::size_t>(w0);
  const std::size_t pyramidBytes = sizeof(std::uint16_t) * 4 * (start[top + 1] - start[lowest]);
  // Streamed, main's block also holds the ring of level-0 rows (the rows of the result at the
  // end) and other's one row, so that neither is empty when there is no level 1.
  const std::size_t ringOffset = 4 * (start[top + 1] - start[lowest]);
  const std::size_t mainBytes = pyramidBytes + (streamed ? sizeof(std::uint16_t) * stride0 * kLevel0RingRows : 0);
  const std::size_t otherBytes = pyramidBytes + (streamed ? sizeof(std::uint16_t) * stride0 : 0);
  bool freshMain = false, freshOther = false;
  auto* gmBase = b.Get<std::uint16_t>(&Buffers::gm, mainBytes, true, &freshMain);
  if (gmBase == nullptr) return MemoryError("Unable to create temporary bitmap for Gaussian filter.\n");
  auto* goBase = b.Get<std::uint16_t>(&Buffers::go, otherBytes, true, &freshOther);
  if (goBase == nullptr) return MemoryError("Unable to create temporary bitmap for temporary buffer.\n");

  // The scratch rows and the collapsed levels have no buffer of their own in the literal
  // version: their failures are reported with the message of the operation whose temporaries
  // they stand in for (the filter's, the addition's).
  const std::size_t scratchBytes = FusedScratch::Bytes(w0);
  auto* scratchBase = b.Get<unsigned char>(&Buffers::scratch, scratchBytes * workers, false);
  if (scratchBase == nullptr) return MemoryError("Unable to create temporary bitmap for filtering.\n");
  std::vector<FusedScratch> scratch;
  for (int i = 0; i < workers; ++i) scratch.emplace_back(scratchBase + scratchBytes * i, w0);

  // Collapsed levels: the odd ones share one image, the even ones another; streamed, a ring
  // of rows for each level.
  std::int32_t* collapsed[kMaxLevels] = {};
  if (top >= 1) {
    const std::size_t odd = pixels(1), even = top >= 2 ? pixels(2) : 0;
    const std::size_t values = streamed ? StreamedLevels::RingValues(w, top) : 4 * (odd + even);
    auto* base = b.Get<std::int32_t>(&Buffers::collapsed, sizeof(std::int32_t) * values, true);
    if (base == nullptr) return MemoryError("Unable to create temporary bitmap for addition.\n");
    for (int k = 1; k <= top; ++k) {
      if (!streamed) {
        collapsed[k] = base + (k % 2 == 1 ? 0 : 4 * odd);
        continue;
      }
      collapsed[k] = base;
      base += 4 * static_cast<std::size_t>(w[k]) * kCollapsedRingRows;
    }
  }
  auto gm = [&](int k) { return gmBase + 4 * (start[k] - start[lowest]); };
  auto go = [&](int k) { return goBase + 4 * (start[k] - start[lowest]); };
  auto minRows = [](int width) { return 1 + 16384 / width; };

  // Groups of result rows of level 0, in order, and whether each is done (written back by
  // the caller's thread as soon as it is).
  const int groupRows = minRows(w0);
  const int groups = (h0 + groupRows - 1) / groupRows;
  std::vector<std::atomic<bool>> groupDone(static_cast<std::size_t>(groups));

  if (streamed) {
    if (top >= 1) {
      ReduceFromBitmap(main, w0, h0, gmBase + ringOffset, gm(1), scratch[0]);
      ReduceFromBitmap(other, w0, h0, gmBase + ringOffset, go(1), scratch[0]);
    }
  } else {
    touch(gmBase, pyramidBytes, freshMain);
    touch(goBase, pyramidBytes, freshOther);

    // Read main into level 0 (its alpha is never used, so it is not cleared); then, while the
    // caller's thread reads other, the workers reduce main's level 0.
    for (int y = 0; y < h0; ++y)
      main->GetPixels(0, y, w0, reinterpret_cast<BMM_Color_64*>(gmBase + stride0 * y));
    const std::function<void(int, int, int)> reduceMain = [&](int first, int last, int worker) {
      ReduceRows(gm(0), w[0], h[0], gm(1), first, last, scratch[worker]);
    };
    if (top >= 1) pool.Start(h[1], minRows(w[0]), reduceMain);
    if (other->Width() >= w0 && other->Height() >= h0) {
      for (int y = 0; y < h0; ++y)
        other->GetPixels(0, y, w0, reinterpret_cast<BMM_Color_64*>(goBase + stride0 * y));
    } else {
      // A smaller other reads only part of a row, or nothing: what the row buffer held before
      // (main's last row, then other's previous row) stays, as with one shared row buffer.
      std::memcpy(static_cast<void*>(row), gmBase + stride0 * (h0 - 1), sizeof(BMM_Color_64) * w0);
      for (int y = 0; y < h0; ++y) {
        other->GetPixels(0, y, w0, row);
        std::memcpy(goBase + stride0 * y, row, sizeof(BMM_Color_64) * w0);
      }
    }
    pool.Wait();

    // Gaussian pyramids: other's level 1, then one band of rows runs over main's next level,
    // then other's.
    if (top >= 1)
      pool.Run(h[1], minRows(w[0]), [&](int first, int last, int worker) {
        ReduceRows(go(0), w[0], h[0], go(1), first, last, scratch[worker]);
      });
  }

  for (int k = 1; k < top; ++k) {
    const int rows = h[k + 1];
    pool.Run(2 * rows, minRows(w[k]), [&](int first, int last, int worker) {
      if (first < rows)
        ReduceRows(gm(k), w[k], h[k], gm(k + 1), first, last < rows ? last : rows, scratch[worker]);
      if (last > rows)
        ReduceRows(go(k), w[k], h[k], go(k + 1), (first > rows ? first : rows) - rows, last - rows,
                   scratch[worker]);
    });
  }

  // The top level blends the Gaussian images themselves; then collapse down to level 1.
  for (int k = streamed ? 0 : top; k >= 1; --k) {
    const bool isTop = k == top;
    pool.Run(h[k], minRows(w[k]), [&](int first, int last, int worker) {
      CollapseRows(gm(k), go(k), isTop ? nullptr : gm(k + 1), isTop ? nullptr : go(k + 1),
                   isTop ? nullptr : collapsed[k + 1], w[k], h[k], k == 0 ? nullptr : collapsed[k], first,
                   last, scratch[worker]);
    });
  }

  const bool flat = top == 0;
  if (streamed) {
    StreamedLevels levels;
    levels.top = top;
    for (int k = 1; k <= top; ++k) {
      levels.w[k] = w[k];
      levels.h[k] = h[k];
      levels.gm[k] = gm(k);
      levels.go[k] = go(k);
      levels.ring[k] = collapsed[k];
    }
    // The ring of level 0 is free again: it holds the rows of the result.
    CollapseFromBitmaps(main, other, w0, h0, gmBase + ringOffset, flat ? nullptr : &levels, scratch[0]);
    return 1;
  }

  // Level 0 on the workers, group by group, written back to main by the caller's thread as
  // the groups are done (main's level 0 then holds the limited result with alpha 0xffff).
  const std::function<void(int, int, int)> finish = [&](int first, int last, int worker) {
    for (int g = first; g < last; ++g) {
      const int y0 = g * groupRows, y1 = y0 + groupRows < h0 ? y0 + groupRows : h0;
      CollapseRows(gm(0), go(0), flat ? nullptr : gm(1), flat ? nullptr : go(1),
                   flat ? nullptr : collapsed[1], w0, h0, nullptr, y0, y1, scratch[worker]);
      groupDone[static_cast<std::size_t>(g)].store(true, std::memory_order_release);
    }
  };
  pool.Start(groups, 1, finish);
  for (int g = 0; g < groups; ++g) {
    while (!groupDone[static_cast<std::size_t>(g)].load(std::memory_order_acquire)) std::this_thread::yield();
    const int y0 = g * groupRows, y1 = y0 + groupRows < h0 ? y0 + groupRows : h0;
    for (int y = y0; y < y1; ++y)
      main->PutPixels(0, y, w0, reinterpret_cast<BMM_Color_64*>(gmBase + stride0 * y));
  }
  pool.Wait();
  return 1;
}

}  // namespace

SplineBufferScope::SplineBufferScope() {
  if (kept == nullptr) {
    // Made here, not in the blend, so that a failure cannot come between a blend's buffers.
    buffers_ = new (std::nothrow) Buffers;
    kept = static_cast<Buffers*>(buffers_);
  }
}

SplineBufferScope::~SplineBufferScope() {
  if (buffers_ == nullptr) return;
  auto* buffers = static_cast<Buffers*>(buffers_);
  buffers->ReleaseAll();
  kept = nullptr;
  delete buffers;
}

int SplineBlend(Bitmap* main, Bitmap* other) {
  // The small bookkeeping allocations (per-worker scratch records, the work handed to the row
  // bands) come from operator new; none of them may let an exception out to the host. All
  // happen before the write-back, so main is still unchanged here.
  try {
    return Blend(main, other);
  } catch (...) {
    return MemoryError("Unable to create temporary bitmap for filtering.\n");
  }
}
