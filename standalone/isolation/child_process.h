// Runs a piece of work in a forked child process under limits, and says how it ended: its
// exit code, the signal that ended it, or that the parent stopped it for taking too long or
// too much memory. The child never outlives the call.
#pragma once

#include <functional>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "standalone/isolation/import_limits.h"

namespace standalone {

struct ChildOutcome {
  enum class Kind {
    Exited,       // `code` is the child's exit code
    Crashed,      // ended by `signal`
    TimedOut,     // ran past the time limit (stopped by the parent, or by the CPU limit)
    OutOfMemory,  // its memory passed the limit (stopped by the parent)
    NotStarted,   // no child could be made; `error` says why
  };
  Kind kind = Kind::NotStarted;
  int code = 0;
  int signal = 0;
  std::string error;
};

// What `work` answers when it has succeeded and its process must stay as it is (memory the
// parent reads from it) until the parent's `whileExiting` has returned.
constexpr int kDoneKeepMemory = 256;

// Forks; the child runs `work(channelFd)` and exits with the code it answers (without running
// the parent's exit handlers or destructors). In the child, before `work`:
// - the address space may grow by limits.memoryBytes at most, CPU time is capped a little
//   above limits.seconds on every core, core files are off, files it writes are at most
//   memoryBytes long;
// - it can create and write files only below `writableFolder` (where the kernel supports
//   Landlock; elsewhere this restriction is skipped);
// - SIGINT, SIGTERM and SIGHUP are back to their defaults and it dies with the parent.
// The parent watches the child's resident memory and the wall clock, kills it (SIGKILL) when
// it passes either limit, and always reaps it before returning.
// When `work` answers 0 the child tells the parent so before it exits, and the parent runs
// `whileExiting(childPid)` (if given) at once, while the child's memory is still being
// released; the outcome is then Exited with code 0. With kDoneKeepMemory the child instead
// waits, unchanged, until `whileExiting` has returned (and is then ended by the parent), so
// that `whileExiting` may read its memory; the outcome is the same.
// - `work` may ask ParentReadsMemory(channelFd) whether the parent can read its memory.
// - limits.memoryBytes and limits.seconds must be positive.
// - Safe to call from any thread; `work` runs in a copy of the whole process, so it must
//   not rely on locks other threads of the caller might hold at the time of the fork.
ChildOutcome RunInChild(const ImportLimits& limits, const std::string& writableFolder,
                        const std::function<int(int channelFd)>& work,
                        const std::function<void(pid_t child)>& whileExiting = nullptr);

// As RunInChild, but the child is a fresh run of `program` (posix_spawn), which shares no
// memory, threads or locks with the caller: the safe form for a caller with several threads,
// since a forked child has only the forking thread and any lock another thread held at the
// fork stays held in it. `arguments(channelFd)` gives the program's argv; the program must
// call ApplyChildLimits first and end with EndChild(code, channelFd). The descriptors in
// `passedFds` (and channelFd) stay open in the program; no other one does.
ChildOutcome RunProgramInChild(const ImportLimits& limits, const std::string& program,
                               const std::function<std::vector<std::string>(int channelFd)>& arguments,
                               const std::vector<int>& passedFds,
                               const std::function<void(pid_t child)>& whileExiting);

// In the child (forked or spawned): the limits RunInChild describes. False when `parent` is
// no longer this process's parent (the child should end at once).
bool ApplyChildLimits(const ImportLimits& limits, const std::string& writableFolder, pid_t parent);

// In the child: whether the parent can read this process's memory (it says so as soon as
// the child has started); false when it cannot or is gone.
bool ParentReadsMemory(int channelFd);

// In the child: ends it with the code `work` answered (see RunInChild), telling the parent
// when the work succeeded and, for kDoneKeepMemory, first waiting until the parent is done.
[[noreturn]] void EndChild(int code, int channelFd);

// The memory process `pid` holds (resident or swapped out) in bytes; 0 when it cannot be read.
std::uint64_t HeldBytes(pid_t pid);

// Whether this process may read the memory of process `pid` (its child) with
// process_vm_readv; false where the kernel or a security policy does not allow it.
bool CanReadProcessMemory(pid_t pid);

// Whether this process runs threads besides the calling one: a child forked from it could then
// start with a lock another thread held, for ever (such a caller starts a fresh program or
// works in its own process instead). True when it cannot be told.
bool OtherThreadsRunning();

}  // namespace standalone
