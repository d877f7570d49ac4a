/*
 * Runs fdatasync on a helper thread while the caller keeps writing. The caller reports the file's
 * growing size, and the helper wakes once a full batch is unsynced. One mutex guards the counters,
 * stop flag and error they share.
 */
#include "standalone/imageio/background_sync.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace standalone {

BackgroundSync::BackgroundSync(int fd, std::uint64_t batch)
    : fd_(fd), batch_(std::max<std::uint64_t>(batch, 1)) {}

BackgroundSync::~BackgroundSync() { Finish(); }

void BackgroundSync::Written(std::uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || error_ != 0 || bytes <= written_) return;
    written_ = bytes;
    if (written_ - started_ < batch_) return;
  }
  if (!tried_) {
    tried_ = true;
    try {
      thread_ = std::thread(&BackgroundSync::Run, this);
    } catch (const std::system_error&) {
      return;  // no helper: the final fsync does it all
    }
  }
  wake_.notify_one();
}

int BackgroundSync::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void BackgroundSync::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || written_ - started_ >= batch_; });
    if (written_ - started_ < batch_ || error_ != 0) return;  // stopped, no batch left
    // Recorded before unlocking, so bytes reported during the sync count toward the next one: with
    // a batch of 100, a report of 250 takes one sync. Unlocked, Written need not wait for the
    // disk.
    started_ = written_;
    lock.unlock();
    const bool synced = fdatasync(fd_) == 0;
    const int syncError = errno;
    lock.lock();
    if (!synced) {
      error_ = syncError;
      return;
    }
  }
}

}  // namespace standalone
