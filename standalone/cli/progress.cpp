// Progress lines on standard error, with sub-lines for what the plug-in does inside a step.
#include "standalone/cli/progress.h"

#include <cstdio>

#include "standalone/runtime/host_state.h"

namespace standalone {
namespace {
// Prints a step's name on standard error when it begins and its elapsed time when it ends. Begin
// and Done bracket a step, and Done completes the same line unless SubLine has broken it, in which
// case the name is repeated before the time. After WatchPlugin, cursor changes and new bitmaps are
// reported as indented lines within the step.
double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

Progress::Progress(bool enabled) : enabled_(enabled) {}

Progress::~Progress() {
  if (open_) Done();
}

void Progress::Begin(const std::string& what) {
  if (!enabled_) return;
  // Closes a step still running, so steps may follow one another without a Done between them.
  if (open_) Done();
  std::fprintf(stderr, "%s ...", what.c_str());
  std::fflush(stderr);
  what_ = what;
  start_ = Clock::now();
  open_ = lineOpen_ = true;
  merges_ = 0;
}

void Progress::Done() {
  if (!enabled_ || !open_) return;
  double seconds = Seconds(Clock::now() - start_);
  if (lineOpen_) std::fprintf(stderr, " %.2f s\n", seconds);
  else std::fprintf(stderr, "%s: %.2f s\n", what_.c_str(), seconds);
  open_ = lineOpen_ = false;
}

void Progress::SubLine(const std::string& text) {
  if (lineOpen_) std::fputc('\n', stderr);
  lineOpen_ = false;
  std::fprintf(stderr, "  %s", text.c_str());
  std::fflush(stderr);
}

void Progress::WatchPlugin() { watching_ = enabled_; }

void Progress::PluginCursor(HCURSOR cursor) {
  if (!watching_) return;
  const HCURSOR wait = SystemCursor(IDC_WAIT_ID);
  // Only a change of state counts: a second wait cursor during a merge starts no new one, and
  // other cursors outside a merge print nothing.
  if (cursor == wait && !merging_) {
    merging_ = true;
    mergeStart_ = Clock::now();
    SubLine("spline merge " + std::to_string(++merges_) + " ...");
  } else if (cursor != wait && merging_) {
    merging_ = false;
    std::fprintf(stderr, " %.2f s\n", Seconds(Clock::now() - mergeStart_));
  }
}

void Progress::PluginBitmap(int width, int height) {
  if (!watching_) return;
  // The first image is the output; later ones are the bake pass's per-projection images.
  std::string what = images_++ == 0 ? "output image " : "bake pass image ";
  SubLine(what + std::to_string(width) + " x " + std::to_string(height) + "\n");
}

}  // namespace standalone
