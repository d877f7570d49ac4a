/*
 * Settles how many threads parallel work may use, from 1 to 64, with the environment setting
 * taking precedence over the hardware.
 */
#include "standalone/runtime/worker_threads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace standalone {

int WorkerThreadCount() {
  constexpr int kMaxThreads = 64;
  if (const char* text = std::getenv("MAPLOOM_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // "200" gives 64, while "8x", "0" and an empty value fall through to the hardware count.
    if (end != text && *end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, kMaxThreads));
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
  return std::clamp(static_cast<int>(hardware), 1, kMaxThreads);
}

}  // namespace standalone
