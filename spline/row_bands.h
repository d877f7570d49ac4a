// Splitting one operation of the spline into bands of rows worked on by several threads that
// are all joined before the operation returns: from the outside everything still happens on
// the caller's thread.
#pragma once

#include <functional>

// Calls work(first, last, worker) for consecutive bands [first, last) that together cover
// rows 0 ... rows - 1, on at most `workers` threads (the caller's thread is worker 0), each
// band at least minRows long where possible; returns when all bands are done. Worker numbers
// are below `workers`, so per-worker scratch can be indexed by them. A thread that cannot be
// started leaves its band to the caller's thread. Only building the std::function for `work`
// can throw (before any thread starts); RunBands itself lets no exception out.
void RunBands(int rows, int workers, int minRows, const std::function<void(int, int, int)>& work);

// Worker threads kept for many operations (the steps of one blend, the blends of one bake),
// so that each step does not start threads of its own. Run calls work(first, last, worker)
// for consecutive chunks [first, last) that together cover rows 0 ... rows - 1, each at least
// minRows long where possible, a few per worker, taken in turn by the threads and the caller's
// thread; it returns when all are done. Each thread always passes the same worker number, the
// caller's thread 0, all below Workers(). Threads that cannot be started are done without.
// Never throws.
class BandWorkers {
 public:
  explicit BandWorkers(int workers);
  ~BandWorkers();  // stops and joins the threads
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int Workers() const { return workers_; }  // as asked, the caller's thread included
  void Run(int rows, int minRows, const std::function<void(int, int, int)>& work);

  // The same on the threads alone, while the caller's thread does something else: Start
  // returns at once (or after doing all the work itself when there are no threads, or a
  // single chunk), Wait returns when all chunks are done. `work` must outlive the Wait, and
  // nothing else may run on the workers in between. Worker numbers are then 1 and up, or 0
  // when Start did the work itself.
  void Start(int rows, int minRows, const std::function<void(int, int, int)>& work);
  void Wait();

 private:
  struct State;
  bool Begin(int rows, int minRows, const std::function<void(int, int, int)>& work);
  int workers_;
  bool running_ = false;
  State* state_ = nullptr;  // null: no thread could be started
};
