// The command line's front end for one scene's render: the plug-in's message boxes go to
// the message policy, the Save Image dialog is answered with the file of the image being
// saved, the plug-in's cursor and bitmaps become progress sub-lines, and each image the host
// writes is looked at for whether anything was drawn.
#pragma once

#include <string>

#include "standalone/cli/image_plan.h"
#include "standalone/cli/message_policy.h"
#include "standalone/cli/progress.h"
#include "standalone/runtime/front_end.h"

namespace standalone {

class RenderFrontEnd final : public FrontEnd {
 public:
  RenderFrontEnd(MessagePolicy& messages, Progress& progress) : messages_(messages), progress_(progress) {}

  // The image the next Save Image writes (null: the dialog is cancelled), in `format`.
  void SaveInto(ImageJob* job, const std::string& format) {
    job_ = job;
    format_ = format;
  }
  // Bitmaps the manager made so far.
  int bitmapsMade() const { return bitmapsMade_; }

  int AnswerMessageBox(const MessageBoxRecord& box) override { return messages_.Answer(box); }
  bool SelectOutputFile(BitmapInfo& info, const std::string& title) override;
  void CursorChanged(HCURSOR cursor) override { progress_.PluginCursor(cursor); }
  void BitmapCreated(int width, int height) override;
  void ImageWriting(const BMM_Color_64* pixels, int width, int height) override;
  void ImageWindowChanged(Bitmap* bitmap, ImageWindowEvent event) override;
  // Closes the image window the plug-in shows, if any, as its user would.
  void CloseImageWindow();

 private:
  MessagePolicy& messages_;
  Progress& progress_;
  ImageJob* job_ = nullptr;
  std::string format_;
  int bitmapsMade_ = 0;
  Bitmap* shown_ = nullptr;  // the bitmap whose image window is open
};

}  // namespace standalone
