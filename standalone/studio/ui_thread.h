// The studio's UI thread: one thread that runs every piece of work posted to it, in order.
// Whoever posts can wait for the work to finish; the thread also runs an idle step between
// pieces of work (at least every `idlePeriod`).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace standalone {

class UiThread {
 public:
  UiThread() = default;
  ~UiThread();  // Stop()

  // Starts the thread; `idle` runs on it after each piece of work and when it has waited
  // `idlePeriod` for one.
  void Start(std::function<void()> idle, std::chrono::milliseconds idlePeriod);
  // Runs fn on the UI thread and waits for it. Answers false, without running fn, when
  // the thread has stopped (or stops before fn's turn comes). Called on the UI thread
  // itself, fn runs at once.
  bool Invoke(const std::function<void()>& fn);
  // Runs fn on the UI thread later; answers false when the thread has stopped.
  bool Post(std::function<void()> fn);
  // Lets the work in progress finish, drops what is still queued and joins the thread.
  void Stop();
  bool OnUiThread() const { return std::this_thread::get_id() == id_; }

 private:
  struct Task {
    std::function<void()> fn;
    bool done = false;
    bool dropped = false;
  };
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<std::shared_ptr<Task>> queue_;
  bool stopping_ = false;
  std::function<void()> idle_;
  std::chrono::milliseconds idlePeriod_{250};
  std::thread thread_;
  std::thread::id id_;
};

}  // namespace standalone
