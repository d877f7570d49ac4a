// A small pool of joined std::threads: one generation of tasks at a time, tasks claimed
// through an atomic counter, the caller's thread working beside the others.
#include "standalone/import/import_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace standalone {

// Runs numbered tasks on helper threads and the calling thread. Run publishes a batch under the
// mutex and raises the generation; helpers wake in Loop, claim indices in Drain, then lower busy,
// while the caller drains too and waits for busy to reach 0. The batch fields are shared, so Run
// must not overlap another Run or be called from a task.
struct ImportWorkers::State {
  std::mutex mutex;
  std::condition_variable wake, done;
  std::vector<std::thread> threads;
  unsigned long long generation = 0;
  bool stop = false;
  const std::function<void(std::size_t)>* work = nullptr;
  std::size_t tasks = 0;
  std::atomic<std::size_t> next{0};
  int busy = 0;  // helper threads still in the current generation
  std::exception_ptr error;

  // Takes tasks until none is left.
  void Drain() {
    for (;;) {
      // Relaxed order is enough: the counter only hands out distinct indices, and the mutex
      // publishes the batch and its results.
      const std::size_t task = next.fetch_add(1, std::memory_order_relaxed);
      if (task >= tasks) return;
      try {
        (*work)(task);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!error) error = std::current_exception();
        // Later claims now land at or past the end; tasks already claimed still finish.
        next.store(tasks, std::memory_order_relaxed);
      }
    }
  }

  void Loop() {
    unsigned long long seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        // Comparing generations means a helper that starts waiting after the notify still joins
        // the batch.
        wake.wait(lock, [&] { return stop || generation != seen; });
        if (stop) return;
        seen = generation;
      }
      Drain();
      std::lock_guard<std::mutex> lock(mutex);
      if (--busy == 0) done.notify_one();
    }
  }
};

ImportWorkers::ImportWorkers(int threads) : state_(std::make_unique<State>()) {
  const int helpers = std::max(threads, 1) - 1;
  try {
    state_->threads.reserve(static_cast<std::size_t>(helpers));
    for (int i = 0; i < helpers; ++i) state_->threads.emplace_back([s = state_.get()] { s->Loop(); });
  } catch (...) {
    // Fewer threads: the work is the same.
  }
  threads_ = static_cast<int>(state_->threads.size()) + 1;
}

ImportWorkers::~ImportWorkers() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
  for (std::thread& t : state_->threads) t.join();
}

void ImportWorkers::Run(std::size_t tasks, const std::function<void(std::size_t)>& work) {
  if (tasks == 0) return;
  State& s = *state_;
  // Without helpers, an exception leaves at once and skips the remaining tasks.
  if (s.threads.empty() || tasks == 1) {
    for (std::size_t i = 0; i < tasks; ++i) work(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.work = &work;
    s.tasks = tasks;
    s.next.store(0, std::memory_order_relaxed);
    // Counts every helper, even one that wakes to find no task left, so none can still be reading
    // these fields when the next batch is written.
    s.busy = static_cast<int>(s.threads.size());
    s.error = nullptr;
    ++s.generation;
  }
  s.wake.notify_all();
  s.Drain();
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.done.wait(lock, [&] { return s.busy == 0; });
    s.work = nullptr;
    error = s.error;
    s.error = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

void ImportWorkers::ForRanges(std::size_t n, std::size_t parts,
                              const std::function<void(std::size_t, std::size_t, std::size_t)>& work) {
  parts = std::max<std::size_t>(parts, 1);
  // For n = 10 and 4 parts the bounds are 0, 2, 5, 7, 10; neighbours share a bound, so no gaps or
  // overlaps arise.
  Run(parts, [&](std::size_t part) { work(part, RangeBegin(n, parts, part), RangeBegin(n, parts, part + 1)); });
}

}  // namespace standalone
