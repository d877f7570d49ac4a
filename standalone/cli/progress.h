// Progress of long work on standard error, shown only when it is a terminal (and not
// silenced): scene loading, drawing and saving, and within them the bake pass's images and
// each spline merge, with elapsed times.
#pragma once

#include <chrono>
#include <string>

#include "host/win.h"

namespace standalone {

class Progress {
 public:
  explicit Progress(bool enabled);
  ~Progress();

  // A step begins ("Loading scene.json"); Done() ends it with the time it took.
  void Begin(const std::string& what);
  void Done();

  // From now on, reports sub-steps of the current step while the plug-in works: the images
  // the plug-in creates (the output image, the bake pass's temporary images) and the wait
  // cursor it shows for exactly the span of one spline merge. The front end passes them on.
  void WatchPlugin();
  void PluginCursor(HCURSOR cursor);
  void PluginBitmap(int width, int height);

 private:
  using Clock = std::chrono::steady_clock;
  void SubLine(const std::string& text);
  bool enabled_;
  bool watching_ = false;      // WatchPlugin was called
  bool open_ = false;           // a step is running
  bool lineOpen_ = false;       // its first line still waits for its time
  std::string what_;
  Clock::time_point start_, mergeStart_;
  bool merging_ = false;
  int merges_ = 0;
  int images_ = 0;
};

}  // namespace standalone
