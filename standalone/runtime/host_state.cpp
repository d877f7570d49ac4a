// The process-wide state of the standalone host and its default front-end policies.
#include "standalone/runtime/host_state.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <map>
#include <memory>
#include <new>
#include <thread>

extern char** environ;

namespace standalone {
namespace {

// Starts program with the given arguments directly (no shell) and does not wait for it.
// Answers 0 when it started, else the error number (ENOENT: no such program).
int SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ))
    return error;
  // Nobody waits for the opener, but it is reaped when it ends, so no zombie is left.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return 0;
}

// A file:// address as the local path it names (percent escapes decoded); anything else as
// it is.
std::string DocumentPath(const std::string& address) {
  const std::string scheme = "file://";
  if (address.compare(0, scheme.size(), scheme) != 0) return address;
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string path;
  for (std::size_t i = scheme.size(); i < address.size(); ++i) {
    if (address[i] == '%' && i + 2 < address.size() && hex(address[i + 1]) >= 0 && hex(address[i + 2]) >= 0) {
      path += static_cast<char>(hex(address[i + 1]) * 16 + hex(address[i + 2]));
      i += 2;
    } else {
      path += address[i];
    }
  }
  return path;
}

// A document to open on a desktop without an opener: as the desktop shell would, the user
// is told that nothing can open it and where it is, so it can be opened by hand.
void ReportNoOpener(const std::string& opener, const std::string& document) {
  const std::string text = "There is no program to open documents with (" + opener + " was not found).\n" +
                           "Open this file yourself:\n" + DocumentPath(document) + "\n";
  MessageBoxA(nullptr, text.c_str(), "No Document Opener", MB_OK);
}

HostState MakeDefaultState() {
  HostState s;
  s.currentCursor = SystemCursor(IDC_ARROW_ID);  // a desktop always shows some cursor
  s.answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  s.selectOutputFile = [](BitmapInfo&, const std::string&) { return false; };
  s.openDocument = [](const ShellRecord& r) {
    // A document or address goes to the platform's opener as its one argument; a program
    // named with parameters runs with the parameters as its one argument.
    if (r.parameters.empty()) {
      const int error = SpawnDetached(Host().documentOpener, {r.file});
      if (error == ENOENT) ReportNoOpener(Host().documentOpener, r.file);
      return error == 0;
    }
    return SpawnDetached(r.file, {r.parameters}) == 0;
  };
  return s;
}

HostState& State() {
  static HostState state = MakeDefaultState();
  return state;
}

}  // namespace

HostState& Host() { return State(); }

void ResetHostState() { State() = MakeDefaultState(); }

void ReportHostError(const std::string& message) {
  Host().errors.push_back(message);
  if (Host().reportError) Host().reportError(message);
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
