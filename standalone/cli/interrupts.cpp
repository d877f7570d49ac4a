// Interrupt handling: one handler for the three signals that end a render from outside.
// It does only async-signal-safe work: the cleanups, unlink() of the registered
// temporaries, _exit().
#include "standalone/cli/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include "standalone/imageio/replace_file.h"

namespace standalone {
namespace {

std::array<std::atomic<void (*)()>, 8> cleanups{};
std::atomic<bool> installed{false};

void OnInterrupt(int signal) {
  // A second signal while the first is handled waits (the mask below); this runs once.
  for (auto& cleanup : cleanups)
    if (void (*f)() = cleanup.load()) f();
  RemoveRegisteredTemporaries();
  _exit(128 + signal);
}

}  // namespace

void InstallInterruptHandlers() {
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the caller chose to ignore (nohup, a shell's background job) stays ignored.
    struct sigaction previous {};
    sigaction(s, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

bool AddInterruptCleanup(void (*cleanup)()) {
  for (auto& slot : cleanups) {
    void (*expected)() = nullptr;
    if (slot.compare_exchange_strong(expected, cleanup)) return true;
  }
  return false;
}

}  // namespace standalone
