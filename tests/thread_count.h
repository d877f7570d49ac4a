// MAPLOOM_THREADS for one scope: the tests that compare thread counts run each count in one.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace maploom_test {

class ThreadCount {
 public:
  explicit ThreadCount(int n) {
    if (const char* old = std::getenv("MAPLOOM_THREADS")) old_ = old;
    setenv("MAPLOOM_THREADS", std::to_string(n).c_str(), 1);
  }
  ~ThreadCount() {
    if (old_)
      setenv("MAPLOOM_THREADS", old_->c_str(), 1);
    else
      unsetenv("MAPLOOM_THREADS");
  }
  ThreadCount(const ThreadCount&) = delete;
  ThreadCount& operator=(const ThreadCount&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace maploom_test
