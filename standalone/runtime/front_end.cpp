// The front end's defaults, the scripted front end of tests, and installing a front end.
#include "standalone/runtime/front_end.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "standalone/runtime/host_state.h"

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

}  // namespace

int FrontEnd::AnswerMessageBox(const MessageBoxRecord&) { return IDOK; }

bool FrontEnd::SelectOutputFile(BitmapInfo&, const std::string&) { return false; }

bool FrontEnd::OpenDocument(const ShellRecord& request) {
  // A document or address goes to the platform's opener as its one argument; a program
  // named with parameters runs with the parameters as its one argument.
  if (request.parameters.empty()) {
    const int error = SpawnDetached(Host().documentOpener, {request.file});
    if (error == ENOENT) ReportNoOpener(Host().documentOpener, request.file);
    return error == 0;
  }
  return SpawnDetached(request.file, {request.parameters}) == 0;
}

void InstallFrontEnd(FrontEnd* frontEnd) { Host().frontEnd = frontEnd; }

ScriptedFrontEnd& Script() {
  static ScriptedFrontEnd scripted;
  return scripted;
}

FrontEnd& CurrentFrontEnd() { return Host().frontEnd ? *Host().frontEnd : Script(); }

int ScriptedFrontEnd::AnswerMessageBox(const MessageBoxRecord& box) {
  return answerMessageBox ? answerMessageBox(box) : FrontEnd::AnswerMessageBox(box);
}
bool ScriptedFrontEnd::SelectOutputFile(BitmapInfo& info, const std::string& title) {
  return selectOutputFile ? selectOutputFile(info, title) : FrontEnd::SelectOutputFile(info, title);
}
bool ScriptedFrontEnd::OpenDocument(const ShellRecord& request) {
  return openDocument ? openDocument(request) : FrontEnd::OpenDocument(request);
}
void ScriptedFrontEnd::HostError(const std::string& message) {
  if (reportError) reportError(message);
}
void ScriptedFrontEnd::CursorChanged(HCURSOR cursor) {
  if (onCursorChanged) onCursorChanged(cursor);
}
void ScriptedFrontEnd::BitmapCreated(int width, int height) {
  if (onBitmapCreated) onBitmapCreated(width, height);
}
void ScriptedFrontEnd::ImageWriting(const BMM_Color_64* pixels, int width, int height) {
  if (onImageWrite) onImageWrite(pixels, width, height);
}
void ScriptedFrontEnd::ImageWindowChanged(Bitmap* bitmap, ImageWindowEvent event) {
  if (onImageWindow) onImageWindow(bitmap, event);
}

}  // namespace standalone
