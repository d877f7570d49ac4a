// Large allocations in 2 MiB pages. A render's big arrays (the mesh, the edge table, the
// hand-over's copies, the PNG rows) are fresh memory touched once: in 4 KiB pages that is
// tens of thousands of page faults, a fifth of a large render's time. glibc's malloc asks
// the kernel for huge pages on the blocks it maps when its tunable glibc.malloc.hugetlb is 1,
// but it reads tunables only from the environment the program starts with.
#pragma once

namespace standalone {

// Starts the program again (execv of /proc/self/exe with the same arguments) with
// glibc.malloc.hugetlb=1 added to GLIBC_TUNABLES, when the kernel gives huge pages on request
// only (transparent huge pages in "madvise" mode) and the tunable is not set yet. Returns
// when nothing needs doing or the restart failed: the program then goes on as it is.
// MAPLOOM_HUGE_PAGES=0 turns it off; under valgrind it never restarts (the new program would
// run outside it). argv: main's, ending with a null.
void RestartWithHugePageMalloc(char** argv);

}  // namespace standalone
