// Splitting a range of independent items (rows, columns, bands) over threads. Every item
// is computed by exactly one call and writes only its own outputs, so the result is the same
// for every thread count; the split only decides who computes what.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

#include "host/thread_count.h"

namespace extras {

// The thread count a pass uses for `requested` (0 or less: the one rule, PassThreadCount).
inline int ThreadCount(int requested) { return requested > 0 ? requested : PassThreadCount(); }

// Calls work(begin, end) over [0, count) in contiguous chunks of at least minChunk items, on
// up to `threads` threads (the calling thread among them). A thread that cannot be started
// leaves its chunks to the calling thread; no exception escapes.
template <typename Work>
void ParallelFor(int count, int threads, int minChunk, Work work) {
  if (count <= 0) return;
  if (minChunk < 1) minChunk = 1;
  int chunks = std::min(ThreadCount(threads) * 4, (count + minChunk - 1) / minChunk);
  if (chunks < 1) chunks = 1;
  const int workers = std::min(ThreadCount(threads), chunks);
  auto chunkBegin = [&](int c) { return static_cast<int>(static_cast<long long>(count) * c / chunks); };
  if (workers <= 1) {
    work(0, count);
    return;
  }
  // Worker w computes chunks w, w + workers, ...: a fixed assignment, no shared counter.
  auto runWorker = [&](int w) {
    for (int c = w; c < chunks; c += workers) work(chunkBegin(c), chunkBegin(c + 1));
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<std::size_t>(workers - 1));
  } catch (...) {
    work(0, count);
    return;
  }
  for (int w = 1; w < workers; ++w) {
    try {
      pool.emplace_back(runWorker, w);
    } catch (...) {
      // This and the later workers' chunks run here instead.
      for (int o = w; o < workers; ++o) runWorker(o);
      break;
    }
  }
  runWorker(0);
  for (std::thread& t : pool) t.join();
}

}  // namespace extras
