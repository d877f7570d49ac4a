// Splitting one operation of the spline into bands of rows worked on by several threads that
// are all joined before the operation returns: from the outside everything still happens on
// the caller's thread.
#pragma once

#include <functional>

// Threads to use: MAPLOOM_THREADS when it holds a number from 1 on (1 = the caller's thread
// only), otherwise std::thread::hardware_concurrency(); at most 64.
int SplineThreadCount();

// Calls work(first, last, worker) for consecutive bands [first, last) that together cover
// rows 0 ... rows - 1, on at most `workers` threads (the caller's thread is worker 0), each
// band at least minRows long where possible; returns when all bands are done. Worker numbers
// are below `workers`, so per-worker scratch can be indexed by them. A thread that cannot be
// started leaves its band to the caller's thread. Only building the std::function for `work`
// can throw (before any thread starts); RunBands itself lets no exception out.
void RunBands(int rows, int workers, int minRows, const std::function<void(int, int, int)>& work);
