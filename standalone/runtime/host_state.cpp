// The process-wide state of the standalone host.
#include "standalone/runtime/host_state.h"

#include <map>
#include <memory>
#include <new>

namespace standalone {
namespace {

HostState MakeDefaultState() {
  HostState s;
  s.currentCursor = SystemCursor(IDC_ARROW_ID);  // a desktop always shows some cursor
  return s;
}

HostState& State() {
  static HostState state = MakeDefaultState();
  return state;
}

}  // namespace

HostState& Host() { return State(); }

void ResetHostState() {
  State() = MakeDefaultState();
  Script() = ScriptedFrontEnd();
}

void ReportHostError(const std::string& message) {
  Host().errors.push_back(message);
  CurrentFrontEnd().HostError(message);
}

HCURSOR SystemCursor(std::uintptr_t id) {
  static std::map<std::uintptr_t, std::unique_ptr<char>> cursors;
  auto& slot = cursors[id];
  if (!slot) slot = std::make_unique<char>(0);
  return reinterpret_cast<HCURSOR>(slot.get());
}

std::uintptr_t CursorId(HCURSOR cursor) {
  for (std::uintptr_t id : {IDC_ARROW_ID, IDC_WAIT_ID})
    if (SystemCursor(id) == cursor) return id;
  return 0;
}

}  // namespace standalone

namespace standalone {

void StrokeRecorder::BeginImage(int width, int height) {
  strokes_.clear();
  width_ = width;
  height_ = height;
}

void FaceFindingsRecorder::TakeFaceFindings(int width, int height, const unsigned char* findings, int faceCount) {
  width_ = width;
  height_ = height;
  ++reports_;
  try {
    findings_.assign(findings, findings + (faceCount > 0 && findings ? faceCount : 0));
  } catch (...) {
    findings_.clear();
    reports_ = -1;  // a report was lost: no check may read what is left
  }
}

BOOL StrokeRecorder::TakeStroke(const LineStroke& stroke) {
  try {
    strokes_.push_back(stroke);
  } catch (const std::bad_alloc&) {
    return FALSE;  // no room to keep it as a line: the plug-in draws it into the image
  }
  return TRUE;
}

}  // namespace standalone
