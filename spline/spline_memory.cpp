// Working-buffer allocation with a one-shot failure hook for tests. calloc, not new: a failing
// throwing new would abort under AddressSanitizer, and no exception may leave the plug-in.
#include "spline/spline_memory.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<long> allocations{0};
std::atomic<long> failAt{-1};  // allocation number that fails, -1: none
}  // namespace

void* SplineAllocate(std::size_t bytes) {
  const long number = allocations.fetch_add(1) + 1;
  long expected = number;
  if (failAt.compare_exchange_strong(expected, -1)) return nullptr;
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void SplineRelease(void* block) { std::free(block); }

void FailSplineAllocation(int nth) {
  failAt.store(nth <= 0 ? -1 : allocations.load() + nth);
}

long SplineAllocationCount() { return allocations.load(); }
