// Kept worker threads share rows out: every row exactly once, worker numbers below the count
// asked for, and the same threads serve one operation after another.
#include "spline/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(BandWorkers, EveryRowOnceOverManyRuns) {
  for (int workers : {1, 2, 3, 7, 64}) {
    BandWorkers pool(workers);
    EXPECT_EQ(pool.Workers(), workers);
    for (int rows : {0, 1, 5, 63, 64, 65, 1000}) {
      for (int minRows : {1, 7, 2000})
        for (bool started : {false, true}) {
          std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
          std::atomic<bool> badWorker{false};
          const std::function<void(int, int, int)> work = [&](int first, int last, int worker) {
            if (worker < 0 || worker >= workers) badWorker = true;
            for (int r = first; r < last; ++r) ++seen[static_cast<std::size_t>(r)];
          };
          if (started) {
            pool.Start(rows, minRows, work);  // the caller's thread is free meanwhile
            pool.Wait();
          } else {
            pool.Run(rows, minRows, work);
          }
          for (int r = 0; r < rows; ++r)
            ASSERT_EQ(seen[static_cast<std::size_t>(r)].load(), 1)
                << workers << " workers, " << rows << " rows, row " << r;
          EXPECT_FALSE(badWorker) << workers << " workers";
        }
    }
  }
}

// Each thread keeps one worker number (per-worker scratch relies on it), the caller's
// thread has 0, and chunks may run on several threads. On a busy machine the kept threads
// could take every chunk before the caller's thread gets one, so in each run a kept thread's
// chunk waits until the caller's thread has done one (it takes a chunk the waiting threads
// left: there are a few per worker).
TEST(BandWorkers, EachThreadKeepsItsWorkerNumber) {
  BandWorkers pool(4);
  const std::thread::id caller = std::this_thread::get_id();
  std::map<std::thread::id, std::set<int>> numbers;
  std::mutex mutex;
  std::condition_variable callerWorked;
  for (int run = 0; run < 20; ++run) {
    bool callerDone = false;
    pool.Run(400, 1, [&](int, int, int worker) {
      std::unique_lock<std::mutex> lock(mutex);
      numbers[std::this_thread::get_id()].insert(worker);
      if (std::this_thread::get_id() == caller) {
        callerDone = true;
        callerWorked.notify_all();
      } else {
        EXPECT_TRUE(callerWorked.wait_for(lock, std::chrono::seconds(30), [&] { return callerDone; }));
      }
    });
  }
  std::set<int> all;
  for (const auto& [thread, used] : numbers) {
    EXPECT_EQ(used.size(), 1u);
    all.insert(used.begin(), used.end());
  }
  EXPECT_EQ(all.size(), numbers.size());  // distinct threads, distinct numbers
  EXPECT_EQ(numbers[caller], std::set<int>{0});
  for (int worker : all) EXPECT_LT(worker, 4);
}

}  // namespace
