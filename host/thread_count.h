// The one thread rule of Maploom: how many threads a pass may use, the same for every pass of
// the module (bake, wireframe, edge table, spline, the Extras' passes) and of the standalone
// host (image writers, import, bitmap fills). A header of the host's interface, so that the
// module and the host share it without either including the other.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

// The most threads any pass uses.
inline constexpr int kMaxPassThreads = 64;

// The processors the calling thread may run on: fewer than the machine's when the process is
// pinned (taskset, a container's cpuset), and threads beyond them only take turns. The
// machine's hardware threads where the system cannot tell; 0 when neither is known.
inline int UsableProcessors() {
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return hardware > 0 ? std::min(hardware, CPU_COUNT(&allowed)) : CPU_COUNT(&allowed);
#endif
  return hardware;
}

// MAPLOOM_THREADS when it holds a whole number from 1 on (1: the caller's thread alone, no
// thread is started), else the processors the caller may run on (1 when unknown); at most
// kMaxPassThreads. Read on every call, so a change of the variable or of the process's
// processors holds for the next pass.
inline int PassThreadCount() {
  if (const char* text = std::getenv("MAPLOOM_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, kMaxPassThreads));
  }
  return std::clamp(UsableProcessors(), 1, kMaxPassThreads);
}
