// Row bands on joined std::threads.
#include "spline/row_bands.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <thread>
#include <vector>

int SplineThreadCount() {
  constexpr int kMaxThreads = 64;
  if (const char* text = std::getenv("MAPLOOM_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1) return static_cast<int>(std::min<long>(n, kMaxThreads));
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(hardware), 1, kMaxThreads);
}

void RunBands(int rows, int workers, int minRows, const std::function<void(int, int, int)>& work) {
  if (rows <= 0) return;
  const int bands = std::clamp(rows / std::max(minRows, 1), 1, std::max(workers, 1));
  if (bands == 1) {
    work(0, rows, 0);
    return;
  }
  auto first = [&](int band) { return static_cast<int>(static_cast<long long>(rows) * band / bands); };
  std::vector<std::thread> threads;
  std::vector<int> leftOver;  // bands whose thread could not be started
  // Room for every band before the first thread starts: once one runs, a growing vector that
  // failed would unwind past a joinable thread (std::terminate). Without that room, the
  // caller's thread does all the rows.
  try {
    threads.reserve(static_cast<std::size_t>(bands));
    leftOver.reserve(static_cast<std::size_t>(bands));
  } catch (...) {
    work(0, rows, 0);
    return;
  }
  for (int band = 1; band < bands; ++band) {
    try {
      threads.emplace_back(work, first(band), first(band + 1), band);
    } catch (...) {
      leftOver.push_back(band);
    }
  }
  work(first(0), first(1), 0);
  for (int band : leftOver) work(first(band), first(band + 1), 0);
  for (auto& thread : threads) thread.join();
}
