// The fast spline when one of its small bookkeeping allocations (per-worker scratch records,
// the work handed to each thread) fails: no exception may leave SplineBlend, and the outcome is
// either the normal result or a reported failure with main unchanged. The global operator new
// of this test program answers std::bad_alloc once, at a chosen call, when armed. Under
// AddressSanitizer the program keeps the sanitizer's own operator new (a replacement would
// pair with its allocations wrongly), and the test is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "spline/reference_spline.h"
#include "spline/spline_blend.h"
#include "spline/spline_test_support.h"
#include "standalone/runtime/host_state.h"

#if defined(__SANITIZE_ADDRESS__)
#define MAPLOOM_OWN_NEW 0
#else
#define MAPLOOM_OWN_NEW 1
#endif

namespace {
std::atomic<long> newCalls{0};
std::atomic<long> failingNew{-1};  // the call number that throws; -1: none
}  // namespace

#if MAPLOOM_OWN_NEW
void* operator new(std::size_t bytes) {
  const long number = newCalls.fetch_add(1) + 1;
  long expected = number;
  if (failingNew.compare_exchange_strong(expected, -1)) throw std::bad_alloc();
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

using spline_test::Pixels;
using spline_test::RandomBitmap;
using spline_test::RandomMask;

TEST(SplineBlendSmallAllocations, EveryFailureIsReportedOrHarmless) {
  if (!MAPLOOM_OWN_NEW) GTEST_SKIP() << "needs this program's own operator new";
  const char* saved = std::getenv("MAPLOOM_THREADS");
  const std::string restore = saved ? saved : "";
  setenv("MAPLOOM_THREADS", "4", 1);  // several bands, so threads are started
  constexpr int w = 256, h = 256;
  auto other = RandomBitmap(w, h, 3);
  RandomMask(*other, 4);
  auto expected = RandomBitmap(w, h, 2);
  ASSERT_EQ(PlainSplineBlend(expected.get(), other.get()), 1);

  auto probe = RandomBitmap(w, h, 2);
  const long before = newCalls.load();
  ASSERT_EQ(SplineBlend(probe.get(), other.get()), 1);
  const long calls = newCalls.load() - before;
  for (long failing = 1; failing <= calls; ++failing) {
    auto main = RandomBitmap(w, h, 2);
    const auto original = Pixels(*main);
    standalone::ResetHostState();
    int result = -1;
    failingNew.store(newCalls.load() + failing);
    try {
      result = SplineBlend(main.get(), other.get());
    } catch (...) {
      ADD_FAILURE() << "exception out of SplineBlend at operator new call " << failing;
    }
    failingNew.store(-1);
    if (result == 1) {
      EXPECT_TRUE(Pixels(*main) == Pixels(*expected)) << "call " << failing;
      EXPECT_TRUE(standalone::Host().messageBoxes.empty()) << "call " << failing;
    } else if (result == 0) {
      EXPECT_TRUE(Pixels(*main) == original) << "call " << failing;
      ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u) << "call " << failing;
      EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Memory Error!");
    }
  }
  if (saved)
    setenv("MAPLOOM_THREADS", restore.c_str(), 1);
  else
    unsetenv("MAPLOOM_THREADS");
}

}  // namespace
