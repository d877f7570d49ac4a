// Malloc settings for a process that lives for one load (the import child): every block comes
// from the heap and a freed one stays there for the next allocation (the reader's tables for
// the mesh build's, one join table for the next), rather than each large block being mapped
// fresh (its pages zeroed by the kernel, in 4 KiB pages where a mapping does not line up with
// huge ones) and unmapped again. The memory goes back when the process exits.
#pragma once

#include <malloc.h>

#include <limits>

namespace standalone {

inline void KeepFreedMemoryForReuse() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

}  // namespace standalone
