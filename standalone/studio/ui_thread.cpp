// The studio's UI thread: a queue of work run in order on one thread.
#include "standalone/studio/ui_thread.h"

namespace standalone {

UiThread::~UiThread() { Stop(); }

void UiThread::Start(std::function<void()> idle, std::chrono::milliseconds idlePeriod) {
  idle_ = std::move(idle);
  idlePeriod_ = idlePeriod;
  std::lock_guard lock(mutex_);
  stopping_ = false;
  // Loop first takes mutex_, held here, so no work runs before id_ is set and OnUiThread can be
  // relied on inside it.
  thread_ = std::thread([this] { Loop(); });
  id_ = thread_.get_id();
}

bool UiThread::Post(std::function<void()> fn) {
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  std::lock_guard lock(mutex_);
  if (stopping_ || !thread_.joinable()) return false;
  queue_.push_back(std::move(task));
  wake_.notify_all();
  return true;
}

bool UiThread::Invoke(const std::function<void()>& fn) {
  // Queuing from the UI thread would wait for a task that only this same thread could run.
  if (OnUiThread()) {
    fn();
    return true;
  }
  auto task = std::make_shared<Task>();
  task->fn = fn;
  std::unique_lock lock(mutex_);
  if (stopping_ || !thread_.joinable()) return false;
  queue_.push_back(task);
  wake_.notify_all();
  // Loop sets one of the two flags for every queued task, so the wait ends even when the thread
  // stops first.
  finished_.wait(lock, [&] { return task->done || task->dropped; });
  return task->done;
}

void UiThread::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (queue_.empty()) wake_.wait_for(lock, idlePeriod_, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    std::shared_ptr<Task> task;
    if (!queue_.empty()) {
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Work runs unlocked, so it can post more work itself and others can queue meanwhile.
    lock.unlock();
    if (task) task->fn();
    if (idle_) idle_();
    lock.lock();
    if (task) {
      // Set after the idle step, so Invoke returns only once that has run too.
      task->done = true;
      finished_.notify_all();
    }
  }
  for (auto& task : queue_) task->dropped = true;
  queue_.clear();
  finished_.notify_all();
}

void UiThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
    wake_.notify_all();
  }
  // A thread cannot join itself, so a Stop made from the UI thread detaches it.
  if (std::this_thread::get_id() != id_) thread_.join();
  else thread_.detach();
}

}  // namespace standalone
