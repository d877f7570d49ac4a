// What the standalone host keeps for the whole process, and the front-end policies that
// answer what a user would: message boxes, the output-file dialog, opening documents.
//
// Tests and front ends read the records (every message box shown, every assertion, every
// file-output error) and script the answers. ResetHostState() starts a clean slate.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/face_report.h"
#include "host/line_sink.h"
#include "host/win.h"
#include "standalone/imageio/image_file.h"

namespace standalone {

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  UINT type = MB_OK;
  int answer = IDOK;
};

struct AssertionRecord {
  int line = 0;
  std::string file;
};

struct ShellRecord {
  std::string verb, file, parameters;
};

// The line sink the standalone host offers when asked to (for vector output): it takes every
// stroke of the last render started, so that the strokes are kept as lines and not drawn.
class StrokeRecorder final : public ILineSink {
 public:
  void BeginImage(int width, int height) override;
  BOOL TakeStroke(const LineStroke& stroke) override;
  const std::vector<LineStroke>& strokes() const { return strokes_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::vector<LineStroke> strokes_;
  int width_ = 0, height_ = 0;
};

// The face report the standalone host offers when asked to (maploom check): it keeps what
// the last check fill of a render found, face by face.
class FaceFindingsRecorder final : public IFaceReport {
 public:
  void TakeFaceFindings(int width, int height, const unsigned char* findings, int faceCount) override;
  const std::vector<unsigned char>& findings() const { return findings_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int reports() const { return reports_; }  // how many fills reported
  void Clear() { *this = FaceFindingsRecorder(); }

 private:
  std::vector<unsigned char> findings_;
  int width_ = 0, height_ = 0, reports_ = 0;
};

// What happens to a bitmap's image window, for front ends that show it.
enum class ImageWindowEvent {
  Shown,      // Display: the window opens, or an open one is shown again
  Refreshed,  // RefreshWindow on an open window: the pixels changed
  Closed,     // UnDisplay or the user's close, on an open window
  Deleted,    // the bitmap is freed (any bitmap, window or not)
};

struct HostState {
  // Message boxes: the policy answers (default: OK to everything); every box is recorded.
  std::function<int(const MessageBoxRecord&)> answerMessageBox;
  std::vector<MessageBoxRecord> messageBoxes;

  // The output-file dialog: the policy fills in name and device (format) and answers true,
  // or answers false for a cancel. Default: cancel.
  std::function<bool(BitmapInfo& info, const std::string& title)> selectOutputFile;

  // Opening a document or program (ShellExecuteA). Default: starts the platform's opener
  // directly, never through a shell; when the opener itself is missing, a message box says
  // so and names the document's path. Every request is recorded.
  std::function<bool(const ShellRecord&)> openDocument;
  std::vector<ShellRecord> shellRequests;
  std::string documentOpener = "xdg-open";

  // Failures of the host's own work that the plug-in never sees (file output), reported
  // here for the front end.
  std::vector<std::string> errors;
  std::function<void(const std::string&)> reportError;  // optional echo, e.g. to stderr

  std::vector<AssertionRecord> assertions;

  WriteOptions writeOptions;

  // Vector output: while set, the core offers strokeRecorder as its line sink, and an image
  // written as SVG carries the strokes recorded for it.
  bool recordStrokes = false;
  StrokeRecorder strokeRecorder;

  // While set, the core offers faceFindings as its face report.
  bool recordFaceFindings = false;
  FaceFindingsRecorder faceFindings;

  // Observers for front ends that show progress: every cursor change (the plug-in shows
  // the wait cursor around long merges) and every bitmap the plug-in has the manager create.
  std::function<void(HCURSOR cursor)> onCursorChanged;
  std::function<void(int width, int height)> onBitmapCreated;
  // And every image the host's file output is about to write, with its pixels.
  std::function<void(const BMM_Color_64* pixels, int width, int height)> onImageWrite;
  std::function<void(Bitmap* bitmap, ImageWindowEvent event)> onImageWindow;

  int customControlsInitialised = 0;
  int commonControlsInitialised = 0;
  HCURSOR currentCursor = nullptr;  // set to the arrow when the state is made
};

HostState& Host();
void ResetHostState();
void ReportHostError(const std::string& message);

// System cursors by resource number (32512 arrow, 32514 wait).
HCURSOR SystemCursor(std::uintptr_t id);
std::uintptr_t CursorId(HCURSOR cursor);

}  // namespace standalone
