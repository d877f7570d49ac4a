// Threads for the import's parallel steps: one set of workers kept for all the steps of one
// read or one mesh build, so that each step does not start threads of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

namespace standalone {

class ImportWorkers {
 public:
  // `threads` counts the caller's thread; fewer run when threads cannot be started.
  explicit ImportWorkers(int threads);
  ~ImportWorkers();  // stops and joins the threads
  ImportWorkers(const ImportWorkers&) = delete;
  ImportWorkers& operator=(const ImportWorkers&) = delete;

  int threads() const { return threads_; }

  // Calls work(task) for every task 0 ... tasks - 1, spread over the threads (the caller's
  // among them); returns when all are done. An exception from work is raised here once all
  // tasks have ended (the first one caught; tasks not yet started are skipped).
  void Run(std::size_t tasks, const std::function<void(std::size_t)>& work);

  // Splits [0, n) into `parts` consecutive ranges, as even as may be, and calls
  // work(part, begin, end) for each (empty ones included), as Run does.
  void ForRanges(std::size_t n, std::size_t parts,
                 const std::function<void(std::size_t, std::size_t, std::size_t)>& work);

 private:
  struct State;
  int threads_ = 1;
  std::unique_ptr<State> state_;
};

// The begin of part `part` of [0, n) cut into `parts` ranges as ForRanges cuts it.
inline std::size_t RangeBegin(std::size_t n, std::size_t parts, std::size_t part) {
  return static_cast<std::size_t>(static_cast<unsigned __int128>(n) * part / parts);
}

// An array of n values left uninitialised, for a table that a parallel pass fills whole: its
// pages are first touched by the threads that fill them, not cleared by one thread before.
template <typename T>
std::unique_ptr<T[]> UnfilledArray(std::size_t n) {
  static_assert(std::is_trivially_default_constructible_v<T>, "the values must need no construction");
  return std::unique_ptr<T[]>(new T[n]);
}

}  // namespace standalone
