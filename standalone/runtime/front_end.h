// The front end of a run: the one object that answers for the user (message boxes, the
// output-file dialog, opening a document) and is told what the host does on the way
// (errors of its own work, the cursor, bitmaps made, images written, image windows).
//
// A front end (the command line, the studio) derives from FrontEnd, overrides what it
// cares about and installs itself once per run with InstallFrontEnd; every method it leaves
// alone keeps the behaviour of a host without a front end. While none is installed, the
// host uses the scripted front end (Script()): how tests script a run, one function per
// method, the defaults where none is set.
#pragma once

#include <functional>
#include <string>

#include "host/bitmap.h"
#include "host/win.h"

namespace standalone {

struct MessageBoxRecord;
struct ShellRecord;

// What happens to a bitmap's image window, for front ends that show it.
enum class ImageWindowEvent {
  Shown,      // Display: the window opens, or an open one is shown again
  Refreshed,  // RefreshWindow on an open window: the pixels changed
  Closed,     // UnDisplay or the user's close, on an open window
  Deleted,    // the bitmap is freed (any bitmap, window or not)
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // A message box is shown: the button the user presses (default OK). Every box is
  // recorded in HostState::messageBoxes whatever the answer.
  virtual int AnswerMessageBox(const MessageBoxRecord& box);
  // The output-file dialog: fill in name and device (format) and answer true, or answer
  // false for a cancel (the default).
  virtual bool SelectOutputFile(BitmapInfo& info, const std::string& title);
  // Opening a document or program (ShellExecuteA). Default: the platform's opener started
  // directly, never through a shell; when the opener itself is missing, a message box says
  // so and names the document's path.
  virtual bool OpenDocument(const ShellRecord& request);

  // A failure of the host's own work that the plug-in never sees (file output); it is also
  // kept in HostState::errors.
  virtual void HostError(const std::string& /*message*/) {}
  // Every cursor change (the plug-in shows the wait cursor around long merges).
  virtual void CursorChanged(HCURSOR /*cursor*/) {}
  // Every bitmap the plug-in has the manager make.
  virtual void BitmapCreated(int /*width*/, int /*height*/) {}
  // Every image the host's file output is about to write, with its pixels.
  virtual void ImageWriting(const BMM_Color_64* /*pixels*/, int /*width*/, int /*height*/) {}
  // What happens to an image window.
  virtual void ImageWindowChanged(Bitmap* /*bitmap*/, ImageWindowEvent /*event*/) {}
};

// The front end of tests: each method follows its function when set, else the FrontEnd
// default. ResetHostState clears every function.
class ScriptedFrontEnd final : public FrontEnd {
 public:
  std::function<int(const MessageBoxRecord&)> answerMessageBox;
  std::function<bool(BitmapInfo& info, const std::string& title)> selectOutputFile;
  std::function<bool(const ShellRecord&)> openDocument;
  std::function<void(const std::string&)> reportError;
  std::function<void(HCURSOR cursor)> onCursorChanged;
  std::function<void(int width, int height)> onBitmapCreated;
  std::function<void(const BMM_Color_64* pixels, int width, int height)> onImageWrite;
  std::function<void(Bitmap* bitmap, ImageWindowEvent event)> onImageWindow;

  int AnswerMessageBox(const MessageBoxRecord& box) override;
  bool SelectOutputFile(BitmapInfo& info, const std::string& title) override;
  bool OpenDocument(const ShellRecord& request) override;
  void HostError(const std::string& message) override;
  void CursorChanged(HCURSOR cursor) override;
  void BitmapCreated(int width, int height) override;
  void ImageWriting(const BMM_Color_64* pixels, int width, int height) override;
  void ImageWindowChanged(Bitmap* bitmap, ImageWindowEvent event) override;
};

// The scripted front end, the one in use while no other is installed.
ScriptedFrontEnd& Script();

// Installs the run's front end (null: back to the scripted front end). The host does not own
// it: it must outlive the run or be uninstalled; ResetHostState uninstalls it.
void InstallFrontEnd(FrontEnd* frontEnd);

// The installed front end, or the scripted one.
FrontEnd& CurrentFrontEnd();

}  // namespace standalone
