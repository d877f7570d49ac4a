// The one thread rule of Maploom: how many threads a pass may use, the same for every pass of
// the module (bake, wireframe, edge table, spline, the Extras' passes) and of the standalone
// host (image writers, import, bitmap fills). A header of the host's interface, so that the
// module and the host share it without either including the other.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <thread>

// The most threads any pass uses.
inline constexpr int kMaxPassThreads = 64;

// MAPLOOM_THREADS when it holds a whole number from 1 on (1: the caller's thread alone, no
// thread is started), else the machine's hardware threads (1 when unknown); at most
// kMaxPassThreads. Read on every call, so a change of the variable holds for the next pass.
inline int PassThreadCount() {
  if (const char* text = std::getenv("MAPLOOM_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, kMaxPassThreads));
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(hardware), 1, kMaxPassThreads);
}
