// Flushing a file to the disk while it is still being written. The fsync before a written
// file replaces its target must stay (a crash must not leave the target naming a partial
// file), but on most disks its cost grows with the bytes still unflushed; a helper thread
// that runs fdatasync while the rest is still being made leaves that fsync only the last
// few bytes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace standalone {

class BackgroundSync {
 public:
  // `fd` stays open and owned by the caller until Finish() has returned. A sync starts once
  // `batch` bytes (at least 1) have reached the file since the last one began.
  BackgroundSync(int fd, std::uint64_t batch);
  ~BackgroundSync();
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // The file now holds `bytes` bytes (written to the descriptor, not held in a stdio
  // buffer). The helper thread starts with the first batch: a small file never has one,
  // and one that cannot be started just leaves everything to the final fsync.
  void Written(std::uint64_t bytes);

  // Lets the helper sync every batch already passed, then stops it. Answers 0, or the
  // errno of the sync that failed (the helper stops there): the file's data may then be
  // lost even if a later fsync succeeds (the kernel reports a write-back error once), so
  // the write has failed.
  int Finish();

 private:
  void Run();

  const int fd_;
  const std::uint64_t batch_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t written_ = 0;  // under mutex_
  std::uint64_t started_ = 0;  // bytes the latest sync covers; under mutex_
  bool stop_ = false;          // under mutex_
  int error_ = 0;              // under mutex_
  bool tried_ = false;         // the helper was started or could not be (caller's thread)
  std::thread thread_;
};

}  // namespace standalone
