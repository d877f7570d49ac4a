// How many threads the standalone host's parallel work (image writing, scene import, the
// import hand-over, bitmap fills) uses.
#pragma once

namespace standalone {

// MAPLOOM_THREADS when it holds a whole number from 1 on (at most 64), else the machine's
// cores (at most 64).
int WorkerThreadCount();

}  // namespace standalone
