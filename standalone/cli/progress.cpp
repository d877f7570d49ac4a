#include "standalone/cli/progress.h"

#include <cstdio>

#include "standalone/runtime/host_state.h"

namespace standalone {

Progress::Progress(bool enabled) : enabled_(enabled) {}

Progress::~Progress() {
  if (open_) Done();
  Host().onCursorChanged = nullptr;
  Host().onBitmapCreated = nullptr;
}

void Progress::Begin(const std::string& what) {
  if (!enabled_) return;
  if (open_) Done();
  std::fprintf(stderr, "%s ...", what.c_str());
  std::fflush(stderr);
  start_ = Clock::now();
  open_ = true;
}

void Progress::Done() {
  if (!enabled_ || !open_) return;
  double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  std::fprintf(stderr, " %.2f s\n", seconds);
  open_ = false;
}

void Progress::WatchPlugin() {
  if (!enabled_) return;
  HCURSOR wait = SystemCursor(IDC_WAIT_ID);
  // The plug-in shows the wait cursor for exactly the span of one spline merge.
  Host().onCursorChanged = [this, wait](HCURSOR cursor) {
    if (cursor == wait) Begin("Spline merge " + std::to_string(++merges_));
    else Done();
  };
  Host().onBitmapCreated = [this](int width, int height) {
    if (open_) return;
    std::fprintf(stderr, "Image %d x %d created\n", width, height);
  };
}

}  // namespace standalone
