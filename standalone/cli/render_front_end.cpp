// The command line's answers and observations during one scene's render.
#include "standalone/cli/render_front_end.h"

#include "standalone/cli/render_checks.h"
#include "standalone/runtime/host_state.h"

namespace standalone {

bool RenderFrontEnd::SelectOutputFile(BitmapInfo& info, const std::string&) {
  if (!job_) return false;
  info.SetName(job_->output.pending().c_str());
  info.SetDevice(format_.c_str());
  return true;
}

void RenderFrontEnd::BitmapCreated(int width, int height) {
  ++bitmapsMade_;
  progress_.PluginBitmap(width, height);
}

void RenderFrontEnd::ImageWriting(const BMM_Color_64* pixels, int width, int height) {
  // An SVG keeps the strokes as lines, not in the pixels: they count as drawn.
  if (job_)
    job_->empty = NothingDrawn(pixels, width, height) &&
                  !(Host().recordStrokes && !Host().strokeRecorder.strokes().empty());
}

void RenderFrontEnd::ImageWindowChanged(Bitmap* bitmap, ImageWindowEvent event) {
  if (event == ImageWindowEvent::Shown) shown_ = bitmap;
  if ((event == ImageWindowEvent::Closed || event == ImageWindowEvent::Deleted) && bitmap == shown_)
    shown_ = nullptr;
}

void RenderFrontEnd::CloseImageWindow() {
  if (shown_) shown_->UnDisplay();
}

}  // namespace standalone
