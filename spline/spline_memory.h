// Working-buffer allocation for the spline: every image, row buffer and scratch area of the
// filter, the pyramid operations and the blend comes from here, so that running out of memory
// is answered with a null pointer (never an abort or an exception) and can be provoked in tests.
#pragma once

#include <cstddef>

// Zero-filled storage of `bytes` bytes, or null when it cannot be had (or the test hook says
// so). Release with SplineRelease. Call only on the caller's thread, never from a worker.
void* SplineAllocate(std::size_t bytes);

// Storage for a large working image: aligned to 2 MiB and advised for transparent huge pages
// (far fewer page faults and TLB misses over a pass), its content left undefined. Counted,
// hooked and released like SplineAllocate's.
void* SplineAllocateLarge(std::size_t bytes);

void SplineRelease(void* block);  // null is allowed

// Test hook: the nth allocation from now (1 = the very next one) answers null, once;
// 0 switches the hook off.
void FailSplineAllocation(int nth);

// Allocations made since the program started, successful or not (for tests that walk every
// failure point of an operation).
long SplineAllocationCount();

// Bytes held in spline allocations now, and the most held at once since the last reset
// (for the memory figures of the benchmarks).
std::size_t SplineBytesInUse();
std::size_t SplinePeakBytes();
void ResetSplinePeakBytes();
