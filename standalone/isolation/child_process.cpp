// fork, limits in the child (setrlimit, Landlock, parent-death signal), and a parent loop
// that polls the child's pidfd (or, without one, waits in short sleeps) while checking its
// resident memory and the deadline.
#include "standalone/isolation/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

// AddressSanitizer reserves terabytes of address space and maps more as it goes, so under
// it an address-space cap says nothing useful: the resident-memory watch alone applies.
#if defined(__SANITIZE_ADDRESS__)
#define MAPLOOM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAPLOOM_ADDRESS_SANITIZER 1
#endif
#endif

namespace standalone {
namespace {

// The start of /proc/<pid>/<file> (at most size - 1 bytes, ending in a NUL) into text; false
// when it cannot be read. Read with read(2): a process that ends meanwhile is only a failure.
bool ReadProcFile(pid_t pid, const char* file, char* text, std::size_t size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), file);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = read(fd, text, size - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  return true;
}

// Resident and total pages of process `pid` from /proc/<pid>/statm; false when unreadable.
bool ReadStatm(pid_t pid, unsigned long long* size, unsigned long long* resident) {
  char text[256];
  return ReadProcFile(pid, "statm", text, sizeof text) && std::sscanf(text, "%llu %llu", size, resident) == 2;
}

std::uint64_t PageSize() { return static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)); }

void SetLimit(int resource, rlim_t value) {
  rlimit r{value, value};
  setrlimit(resource, &r);
}

// Denies creating, removing and writing files anywhere but below `folder`. False (and no
// restriction) where the kernel has no Landlock.
bool RestrictWrites(const std::string& folder) {
#ifdef LANDLOCK_CREATE_RULESET_VERSION
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                              LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                              LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                              LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                              LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  const int rules = static_cast<int>(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (rules < 0) return false;
  if (!folder.empty()) {
    const int dir = open(folder.c_str(), O_PATH | O_CLOEXEC);
    if (dir >= 0) {
      landlock_path_beneath_attr beneath{};
      beneath.allowed_access =
          LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_REG;
      beneath.parent_fd = dir;
      syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
      close(dir);
    }
  }
  bool done =
      prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, rules, 0) == 0;
  close(rules);
  return done;
#else
  (void)folder;
  return false;
#endif
}

}  // namespace

bool ApplyChildLimits(const ImportLimits& limits, const std::string& writableFolder, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) return false;  // the parent is already gone
  // The parent's handlers are not the child's: an interrupt ends it, and a fault in the
  // reader ends it with that signal (rather than in a handler that reports and exits).
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, SIG_DFL);

#ifndef MAPLOOM_ADDRESS_SANITIZER
  // Memory: what the process already maps (the parent's copy) plus the limit.
  unsigned long long size = 0, resident = 0;
  if (ReadStatm(getpid(), &size, &resident)) {
    const double cap =
        static_cast<double>(size) * static_cast<double>(PageSize()) + static_cast<double>(limits.memoryBytes);
    if (cap < 1.8e19) SetLimit(RLIMIT_AS, static_cast<rlim_t>(cap));
  }
#endif
  // CPU time: a backstop behind the parent's clock, counted for every core the reader may
  // keep busy (the OBJ reader runs on all of them).
  const double cores = std::max(1u, std::thread::hardware_concurrency());
  SetLimit(RLIMIT_CPU, static_cast<rlim_t>(std::ceil(limits.seconds * cores)) + 1);
  SetLimit(RLIMIT_CORE, 0);
  SetLimit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.memoryBytes));
  RestrictWrites(writableFolder);
  return true;
}

namespace {

void TellParentDone(int channelFd) {
  const char done = 1;
  while (send(channelFd, &done, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// Until the parent closes its end of the channel (or is gone).
void WaitForParent(int channelFd) {
  for (;;) {
    char byte = 0;
    const ssize_t n = read(channelFd, &byte, 1);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    return;
  }
}

[[noreturn]] void RunChild(const ImportLimits& limits, const std::string& writableFolder, pid_t parent,
                           const std::function<int(int)>& work, int channelFd) {
  if (!ApplyChildLimits(limits, writableFolder, parent)) _exit(127);
  int code = 125;
  try {
    code = work(channelFd);
  } catch (...) {
    code = 126;
  }
  EndChild(code, channelFd);
}

}  // namespace

bool ParentReadsMemory(int channelFd) {
  char verdict = 0;
  ssize_t n;
  while ((n = read(channelFd, &verdict, 1)) < 0 && errno == EINTR) {
  }
  return n == 1 && verdict == 1;
}

void EndChild(int code, int channelFd) {
  // Done: the parent may take the result while this process is still being torn down, or,
  // when the result points into this process, while it waits here.
  if (code == 0 || code == kDoneKeepMemory) TellParentDone(channelFd);
  if (code == kDoneKeepMemory) {
    WaitForParent(channelFd);
    code = 0;
  }
  _exit(code);
}

std::uint64_t HeldBytes(pid_t pid) {
  char text[8192];
  if (!ReadProcFile(pid, "status", text, sizeof text)) return 0;
  std::uint64_t bytes = 0;
  for (const char* field : {"\nVmRSS:", "\nVmSwap:"})
    if (const char* at = std::strstr(text, field)) {
      unsigned long long kb = 0;
      if (std::sscanf(at + std::strlen(field), "%llu", &kb) == 1) bytes += kb * 1024;
    }
  return bytes;
}

bool CanReadProcessMemory(pid_t pid) {
  // One byte of the first readable mapping the process has.
  char text[4096];
  if (!ReadProcFile(pid, "maps", text, sizeof text)) return false;
  for (const char* line = text; *line;) {
    unsigned long long start = 0, end = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%llx-%llx %4s", &start, &end, perms) == 3 && perms[0] == 'r' && end > start) {
      char byte = 0;
      iovec local{&byte, 1};
      iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(start)), 1};
      return process_vm_readv(pid, &local, 1, &remote, 1, 0) == 1;
    }
    const char* next = std::strchr(line, '\n');
    if (!next) break;
    line = next + 1;
  }
  return false;
}

namespace {
// Watches child `pid` until it ends, is past a limit (then killed) or says it is done (then
// `whileExiting` runs and it is ended and reaped); closes `channelFd`. `baseResident`:
// resident pages of the child that are not its own work (a forked child shares its parent's).
// How the watched child ended: its result handed over (finished), stopped for its memory
// or its time, or its own exit status.
void Classify(bool finished, bool outOfMemory, bool timedOut, int status, ChildOutcome* outcome) {
  if (finished) {
    // Whatever its teardown did, the work was done.
    outcome->kind = ChildOutcome::Kind::Exited;
    outcome->code = 0;
  } else if (outOfMemory)
    outcome->kind = ChildOutcome::Kind::OutOfMemory;
  else if (timedOut)
    outcome->kind = ChildOutcome::Kind::TimedOut;
  else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
    outcome->kind = ChildOutcome::Kind::TimedOut;
  else if (WIFSIGNALED(status)) {
    outcome->kind = ChildOutcome::Kind::Crashed;
    outcome->signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    outcome->kind = ChildOutcome::Kind::Exited;
    outcome->code = WEXITSTATUS(status);
  }
}

ChildOutcome WatchChild(pid_t pid, int channelFd, unsigned long long baseResident, const ImportLimits& limits,
                        const std::function<void(pid_t)>& whileExiting);
}  // namespace

ChildOutcome RunInChild(const ImportLimits& limits, const std::string& writableFolder,
                        const std::function<int(int)>& work, const std::function<void(pid_t)>& whileExiting) {
  ChildOutcome outcome;
  int ready[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ready) != 0) ready[0] = ready[1] = -1;
  unsigned long long parentSize = 0, parentResident = 0;
  ReadStatm(getpid(), &parentSize, &parentResident);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    outcome.error = std::strerror(errno);
    for (int fd : ready)
      if (fd >= 0) close(fd);
    return outcome;
  }
  if (pid == 0) {
    if (ready[0] >= 0) close(ready[0]);
    RunChild(limits, writableFolder, parent, work, ready[1]);
  }
  if (ready[1] >= 0) close(ready[1]);
  return WatchChild(pid, ready[0], parentResident, limits, whileExiting);
}

ChildOutcome RunProgramInChild(const ImportLimits& limits, const std::string& program,
                               const std::function<std::vector<std::string>(int)>& arguments,
                               const std::vector<int>& passedFds,
                               const std::function<void(pid_t)>& whileExiting) {
  ChildOutcome outcome;
  int ready[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ready) != 0) {
    outcome.error = std::strerror(errno);
    return outcome;
  }
  const std::vector<std::string> args = arguments(ready[1]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The descriptors the program reads are kept open across the exec (a dup2 onto itself
  // clears close-on-exec); every other one of the caller's stays closed to it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : passedFds) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  posix_spawn_file_actions_adddup2(&actions, ready[1], ready[1]);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  if (rc != 0) {
    outcome.error = std::strerror(rc);
    close(ready[0]);
    return outcome;
  }
  // A fresh program shares no pages with the caller: all of its memory counts.
  return WatchChild(pid, ready[0], 0, limits, whileExiting);
}

namespace {
ChildOutcome WatchChild(pid_t pid, int channelFd, unsigned long long parentResident,
                        const ImportLimits& limits, const std::function<void(pid_t)>& whileExiting) {
  ChildOutcome outcome;
  int ready[2] = {channelFd, -1};
  // The child asks this once it has its result (the byte waits in the channel till then).
  if (ready[0] >= 0) {
    const char verdict = CanReadProcessMemory(pid) ? 1 : 0;
    while (send(ready[0], &verdict, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
  }
  // Watch: exit, deadline, resident memory beyond the parent's at the fork.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::duration<double>(limits.seconds);
  const std::uint64_t page = PageSize();
  bool timedOut = false, outOfMemory = false, finished = false;
  int status = 0;
  for (;;) {
    if (ready[0] >= 0) {
      pollfd r{ready[0], POLLIN, 0};
      char done = 0;
      if (poll(&r, 1, 0) > 0 && (r.revents & POLLIN) && read(ready[0], &done, 1) == 1) {
        finished = true;
        if (whileExiting) whileExiting(pid);
        // A child waiting for this leaves at the close; one that does not is ended (its work
        // is done either way), so the wait below cannot last.
        close(ready[0]);
        ready[0] = -1;
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      outcome.error = std::strerror(errno);
      break;
    }
    unsigned long long size = 0, resident = 0;
    if (ReadStatm(pid, &size, &resident) && resident > parentResident &&
        (resident - parentResident) * page > limits.memoryBytes)
      outOfMemory = true;
    if (std::chrono::steady_clock::now() >= deadline) timedOut = true;
    if (timedOut || outOfMemory) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    // Short steps at first (most imports are quick), then 20 ms.
    const auto ran = std::chrono::steady_clock::now() - start;
    const int step = ran < std::chrono::milliseconds(20) ? 1 : 20;
    if (pidfd >= 0 || ready[0] >= 0) {
      pollfd p[2] = {{pidfd, POLLIN, 0}, {ready[0], POLLIN, 0}};
      poll(p, 2, step);  // negative descriptors are skipped
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (ready[0] >= 0) close(ready[0]);

  Classify(finished, outOfMemory, timedOut, status, &outcome);
  return outcome;
}

}  // namespace

bool OtherThreadsRunning() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return true;  // cannot tell: assume so
  int count = 0;
  while (dirent* e = readdir(tasks))
    if (e->d_name[0] != '.') ++count;
  closedir(tasks);
  return count != 1;
}

}  // namespace standalone
