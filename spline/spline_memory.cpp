// Working-buffer allocation with a one-shot failure hook for tests. calloc, not new: a failing
// throwing new would abort under AddressSanitizer, and no exception may leave the plug-in.
//
// Every block carries a small header in front (its size, for the byte counts), so that one
// release serves both kinds of block.
#include "spline/spline_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
std::atomic<long> allocations{0};
std::atomic<long> failAt{-1};  // allocation number that fails, -1: none
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

// Keeps the data 64-byte aligned behind the header.
constexpr std::size_t kHeader = 64;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

bool Refused() {
  const long number = allocations.fetch_add(1) + 1;
  long expected = number;
  return failAt.compare_exchange_strong(expected, -1);
}

void* Account(void* base, std::size_t bytes) {
  *static_cast<std::size_t*>(base) = bytes;
  const std::size_t now = inUse.fetch_add(bytes) + bytes;
  std::size_t before = peak.load();
  while (now > before && !peak.compare_exchange_weak(before, now)) {
  }
  return static_cast<unsigned char*>(base) + kHeader;
}
}  // namespace

void* SplineAllocate(std::size_t bytes) {
  if (Refused()) return nullptr;
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  void* base = std::calloc(bytes + kHeader, 1);
  return base == nullptr ? nullptr : Account(base, bytes);
}

void* SplineAllocateLarge(std::size_t bytes) {
  if (Refused()) return nullptr;
  if (bytes > SIZE_MAX - kHeader - kHugePage) return nullptr;
  // The header takes the start of the first huge page; the data follows it.
  const std::size_t total = (bytes + kHeader + kHugePage - 1) / kHugePage * kHugePage;
  void* base = std::aligned_alloc(kHugePage, total);
  if (base == nullptr) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(base, total, MADV_HUGEPAGE);  // only advice: without huge pages it still works
#endif
  return Account(base, bytes);
}

void SplineRelease(void* block) {
  if (block == nullptr) return;
  void* base = static_cast<unsigned char*>(block) - kHeader;
  inUse.fetch_sub(*static_cast<std::size_t*>(base));
  std::free(base);
}

void FailSplineAllocation(int nth) { failAt.store(nth <= 0 ? -1 : allocations.load() + nth); }

long SplineAllocationCount() { return allocations.load(); }

std::size_t SplineBytesInUse() { return inUse.load(); }
std::size_t SplinePeakBytes() { return peak.load(); }
void ResetSplinePeakBytes() { peak.store(inUse.load()); }
