// Progress of long work on standard error, shown only when it is a terminal (and not
// silenced): scene loading, the bake pass's images and each spline merge, with elapsed time.
#pragma once

#include <chrono>
#include <string>

namespace standalone {

class Progress {
 public:
  explicit Progress(bool enabled);
  ~Progress();

  // A step begins ("Loading scene.json"); Done() ends it with the time it took.
  void Begin(const std::string& what);
  void Done();

  // Watches the host while the plug-in works: temporary images of the bake pass and the
  // wait cursor around each spline merge.
  void WatchPlugin();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  bool open_ = false;
  Clock::time_point start_;
  int merges_ = 0;
};

}  // namespace standalone
