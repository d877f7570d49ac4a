// The process-wide state of the standalone host and its default front-end policies.
#include "standalone/runtime/host_state.h"

#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <memory>
#include <thread>

extern char** environ;

namespace standalone {
namespace {

// Starts program with the given arguments directly (no shell) and does not wait for it.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Nobody waits for the opener, but it is reaped when it ends, so no zombie is left.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

HostState MakeDefaultState() {
  HostState s;
  s.currentCursor = SystemCursor(IDC_ARROW_ID);  // a desktop always shows some cursor
  s.answerMessageBox = [](const MessageBoxRecord&) { return IDOK; };
  s.selectOutputFile = [](BitmapInfo&, const std::string&) { return false; };
  s.openDocument = [](const ShellRecord& r) {
    // A document or address goes to the platform's opener as its one argument; a program
    // named with parameters runs with the parameters as its one argument.
    if (r.parameters.empty()) return SpawnDetached(Host().documentOpener, {r.file});
    return SpawnDetached(r.file, {r.parameters});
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
