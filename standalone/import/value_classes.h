// Equal values found in parallel: the values are cut into partitions by their hash, and
// each partition, in index order, goes through a small open-addressing table of its own
// (small enough to stay in the cache), so the answer does not depend on the threads.
#pragma once

#include <cstdint>
#include <vector>

#include "host/geom.h"
#include "standalone/import/import_workers.h"

namespace standalone {

// For each of the n values, the smallest index of a value that joins it (SameJoinValue:
// coordinates by their bits, -0 and +0 the same) into classes[0 .. n - 1].
// - n must be below 2^32 - 1; classes must hold n elements.
void ValueClasses(const Point3* values, std::size_t n, ImportWorkers& workers, std::uint32_t* classes);

}  // namespace standalone
