// What the standalone host keeps for the whole process: the records of what the plug-in did
// (every message box shown, every assertion, every file-output error) and the front end that
// answers for the user (front_end.h). ResetHostState() starts a clean slate, the scripted
// front end's functions cleared.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/face_report.h"
#include "host/line_sink.h"
#include "host/win.h"
#include "standalone/imageio/image_file.h"
#include "standalone/runtime/front_end.h"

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

struct HostState {
  // The run's front end (InstallFrontEnd); null: the scripted front end (Script()).
  FrontEnd* frontEnd = nullptr;

  // Every message box shown, with the answer it got.
  std::vector<MessageBoxRecord> messageBoxes;
  // Every request to open a document or program.
  std::vector<ShellRecord> shellRequests;
  std::string documentOpener = "xdg-open";  // the platform's opener of the default front end

  // Failures of the host's own work that the plug-in never sees (file output), reported
  // here for the front end.
  std::vector<std::string> errors;

  std::vector<AssertionRecord> assertions;

  WriteOptions writeOptions;

  // Vector output: while set, the core offers strokeRecorder as its line sink, and an image
  // written as SVG carries the strokes recorded for it.
  bool recordStrokes = false;
  StrokeRecorder strokeRecorder;

  // While set, the core offers faceFindings as its face report.
  bool recordFaceFindings = false;
  FaceFindingsRecorder faceFindings;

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
