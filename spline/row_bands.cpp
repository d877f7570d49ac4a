// Row bands on joined std::threads.
#include "spline/row_bands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

void RunBands(int rows, int workers, int minRows, const std::function<void(int, int, int)>& work) {
  if (rows <= 0) return;
  const int bands = std::clamp(rows / std::max(minRows, 1), 1, std::max(workers, 1));
  if (bands == 1) {
    work(0, rows, 0);
    return;
  }
  auto first = [&](int band) { return static_cast<int>(static_cast<long long>(rows) * band / bands); };
  std::vector<std::thread> threads;
  std::vector<int> leftOver;  // bands whose thread could not be started
  // Room for every band before the first thread starts: once one runs, a growing vector that
  // failed would unwind past a joinable thread (std::terminate). Without that room, the
  // caller's thread does all the rows.
  try {
    threads.reserve(static_cast<std::size_t>(bands));
    leftOver.reserve(static_cast<std::size_t>(bands));
  } catch (...) {
    work(0, rows, 0);
    return;
  }
  for (int band = 1; band < bands; ++band) {
    try {
      threads.emplace_back(work, first(band), first(band + 1), band);
    } catch (...) {
      leftOver.push_back(band);
    }
  }
  work(first(0), first(1), 0);
  for (int band : leftOver) work(first(band), first(band + 1), 0);
  for (auto& thread : threads) thread.join();
}

struct BandWorkers::State {
  std::mutex mutex;
  std::condition_variable wake, finished;
  std::vector<std::thread> threads;
  long generation = 0;
  bool stop = false;
  const std::function<void(int, int, int)>* work = nullptr;
  int rows = 0, chunks = 0, pending = 0;
  std::atomic<int> next{0};

  int First(int chunk) const { return static_cast<int>(static_cast<long long>(rows) * chunk / chunks); }

  // Takes chunks until none is left.
  void Drain(int worker) {
    for (int chunk = next.fetch_add(1); chunk < chunks; chunk = next.fetch_add(1))
      (*work)(First(chunk), First(chunk + 1), worker);
  }

  void Serve(int worker) {
    long seen = 0;
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [&] { return stop || generation != seen; });
      if (stop) return;
      seen = generation;
      lock.unlock();
      Drain(worker);
      lock.lock();
      if (--pending == 0) finished.notify_one();
    }
  }
};

BandWorkers::BandWorkers(int workers) : workers_(std::max(workers, 1)) {
  if (workers_ == 1) return;
  try {
    state_ = new State;
    state_->threads.reserve(static_cast<std::size_t>(workers_ - 1));
  } catch (...) {
    delete state_;
    state_ = nullptr;
    return;
  }
  for (int worker = 1; worker < workers_; ++worker) {
    try {
      state_->threads.emplace_back([state = state_, worker] { state->Serve(worker); });
    } catch (...) {
      break;  // the missing threads' share falls to the others
    }
  }
}

BandWorkers::~BandWorkers() {
  if (state_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->wake.notify_all();
  for (auto& thread : state_->threads) thread.join();
  delete state_;
}

bool BandWorkers::Begin(int rows, int minRows, const std::function<void(int, int, int)>& work) {
  if (rows <= 0) return false;
  // A few chunks per worker, taken in turn: a thread that the system holds back (the machine
  // may be busy with other work) delays the step by one small chunk, not by a whole band.
  constexpr int kChunksPerWorker = 4;
  const int chunks = std::clamp(rows / std::max(minRows, 1), 1, kChunksPerWorker * workers_);
  const int started = state_ == nullptr ? 0 : static_cast<int>(state_->threads.size());
  if (chunks == 1 || started == 0) {
    work(0, rows, 0);
    return false;
  }
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.work = &work;
    s.rows = rows;
    s.chunks = chunks;
    s.next.store(0);
    s.pending = started;
    ++s.generation;
  }
  s.wake.notify_all();
  return true;
}

void BandWorkers::Run(int rows, int minRows, const std::function<void(int, int, int)>& work) {
  if (!Begin(rows, minRows, work)) return;
  state_->Drain(0);
  running_ = true;
  Wait();
}

void BandWorkers::Start(int rows, int minRows, const std::function<void(int, int, int)>& work) {
  running_ = Begin(rows, minRows, work);
}

void BandWorkers::Wait() {
  if (!running_) return;
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.finished.wait(lock, [&] { return s.pending == 0; });
  running_ = false;
}
