// The SIGBUS handler of guarded mappings and its table of ranges. The table is a fixed array
// of atomics so that the handler, which may run on any thread at any moment, reads it
// without a lock; it calls only mmap and sigaction, which are plain system calls.
#include "standalone/import/mapped_range_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace standalone {
namespace {

constexpr int kSlots = 32;

struct Slot {
  std::atomic<std::uintptr_t> begin{0}, end{0}, newline{0};
  std::atomic<bool> lost{false};
  std::atomic<bool> taken{false};
};

Slot gSlots[kSlots];
std::uintptr_t gPageSize = 4096;
struct sigaction gPrevious;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& slot : gSlots) {
    const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= slot.end.load(std::memory_order_acquire)) continue;
    // Zeros in place of the lost page; the faulting read is then run again and reads them.
    void* page = reinterpret_cast<void*>(at & ~(gPageSize - 1));
    if (mmap(page, gPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
      break;
    const std::uintptr_t newline = slot.newline.load(std::memory_order_acquire);
    if (newline - reinterpret_cast<std::uintptr_t>(page) < gPageSize) *reinterpret_cast<char*>(newline) = '\n';
    slot.lost.store(true, std::memory_order_release);
    return;
  }
  // Not ours: as the handler before would have it.
  if ((gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_sigaction) {
    gPrevious.sa_sigaction(signal, info, context);
    return;
  }
  if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(signal);
    return;
  }
  // The default action: put back, and the fault, raised again on return, ends the process;
  // a SIGBUS sent by another process (no fault to raise it again) is raised here.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
  if (info->si_code <= 0) raise(signal);
}

// Puts the handler in place unless it is there: checked on every guard, since a process may
// set SIGBUS back to its default after the first (as the import child does when it starts).
bool InstallHandler() {
  static std::mutex lock;
  const std::lock_guard<std::mutex> hold(lock);
  struct sigaction current = {};
  if (sigaction(SIGBUS, nullptr, &current) != 0) return false;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnBusError) return true;
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) gPageSize = static_cast<std::uintptr_t>(page);
  struct sigaction action = {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGBUS, &action, &gPrevious) == 0;
}

}  // namespace

int GuardMappedRange(void* begin, std::size_t bytes, char* newline) {
  if (!begin || bytes == 0 || !InstallHandler()) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!gSlots[i].taken.compare_exchange_strong(expected, true)) continue;
    const auto b = reinterpret_cast<std::uintptr_t>(begin);
    gSlots[i].lost.store(false);
    gSlots[i].newline.store(reinterpret_cast<std::uintptr_t>(newline), std::memory_order_release);
    gSlots[i].end.store(b + bytes, std::memory_order_release);
    gSlots[i].begin.store(b, std::memory_order_release);
    return i;
  }
  return -1;
}

bool GuardedRangeLostPages(int slot) {
  return slot >= 0 && slot < kSlots && gSlots[slot].lost.load(std::memory_order_acquire);
}

void UnguardMappedRange(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  gSlots[slot].begin.store(0, std::memory_order_release);
  gSlots[slot].end.store(0, std::memory_order_release);
  gSlots[slot].taken.store(false, std::memory_order_release);
}

}  // namespace standalone
