// Malloc settings for a process that lives for one load (the import child):
// - every block comes from the heap and a freed one stays there for the next allocation (the
//   reader's tables for the mesh build's, one join table for the next), rather than each large
//   block being mapped fresh (its pages zeroed by the kernel, in 4 KiB pages where a mapping
//   does not line up with huge ones) and unmapped again; the memory goes back at exit;
// - a few malloc arenas for all its threads: each arena reserves 64 MiB of address space,
//   and the child's address space is capped at its memory limit, so one arena for each of
//   64 threads would use up a 4 GB limit on reservations alone (and the import would fail
//   with "needed more than 4 GB" whatever the file's size). glibc fixes its arena limit once a
//   process has more than 8 arenas, so a child forked from such a process keeps the parent's
//   (a caller with threads has a fresh program as its child, which sets its own).
#pragma once

#include <malloc.h>

#include <limits>

namespace standalone {

inline void SetMallocForTheImportChild() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_ARENA_MAX, 4);
}

}  // namespace standalone
