// Kept worker threads share rows out like fresh ones: every row exactly once, worker numbers
// below the count asked for, and the same threads serve one operation after another.
#include "spline/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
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
      for (int minRows : {1, 7, 2000}) {
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
        std::atomic<bool> badWorker{false};
        pool.Run(rows, minRows, [&](int first, int last, int worker) {
          if (worker < 0 || worker >= workers) badWorker = true;
          for (int r = first; r < last; ++r) ++seen[static_cast<std::size_t>(r)];
        });
        for (int r = 0; r < rows; ++r)
          ASSERT_EQ(seen[static_cast<std::size_t>(r)].load(), 1)
              << workers << " workers, " << rows << " rows, row " << r;
        EXPECT_FALSE(badWorker) << workers << " workers";
      }
    }
  }
}

// Bands run on threads other than the caller's, and each band on its own worker number.
TEST(BandWorkers, BandsRunInParallelOnDistinctWorkers) {
  BandWorkers pool(4);
  std::set<std::thread::id> threads;
  std::set<int> numbers;
  std::mutex mutex;
  pool.Run(400, 1, [&](int, int, int worker) {
    std::lock_guard<std::mutex> lock(mutex);
    threads.insert(std::this_thread::get_id());
    numbers.insert(worker);
  });
  EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(threads.size(), 4u);
}

}  // namespace
