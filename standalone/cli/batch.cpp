// maploom render on several scene files: one maploom process per file, so that a crash,
// a plug-in error or an exhausted memory in one file cannot touch the others. Each child
// gets the whole command line plus --batch-index K and renders scene K only.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "standalone/cli/commands.h"
#include "standalone/cli/interrupts.h"

extern char** environ;

namespace standalone {
namespace {

// The running children, for an interrupt of the batch: they end with it (each removes its own
// temporaries on the way out). Async-signal-safe: a fixed table of atomics.
constexpr std::size_t kMaxChildren = 256;
std::array<std::atomic<pid_t>, kMaxChildren> children{};

void EndChildren() {
  for (auto& child : children)
    if (const pid_t pid = child.load(); pid > 0) kill(pid, SIGTERM);
}

void Track(pid_t pid) {
  for (auto& child : children) {
    pid_t empty = 0;
    if (child.compare_exchange_strong(empty, pid)) return;
  }
}

void Untrack(pid_t pid) {
  for (auto& child : children) {
    pid_t expected = pid;
    if (child.compare_exchange_strong(expected, 0)) return;
  }
}

// The child's arguments: the parent's, with --batch-index K before a "--" that ends the
// options, else at the end.
std::vector<std::string> ChildArgs(const std::vector<std::string>& args, std::size_t index) {
  std::vector<std::string> child{"maploom"};
  bool placed = false;
  for (const std::string& a : args) {
    if (a == "--" && !placed) {
      child.insert(child.end(), {"--batch-index", std::to_string(index)});
      placed = true;
    }
    child.push_back(a);
  }
  if (!placed) child.insert(child.end(), {"--batch-index", std::to_string(index)});
  return child;
}

// Starts a child; with outputFd >= 0 its standard output goes there.
pid_t Spawn(const std::vector<std::string>& args, int outputFd, std::string* error) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = std::strerror(rc);
    return -1;
  }
  return pid;
}

// A child's standard output kept in a file without a name until it is printed whole.
int OutputFile(std::string* error) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/maploom-batch-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    *error = std::string("cannot make a file for its output: ") + std::strerror(errno);
    return -1;
  }
  unlink(path.c_str());
  return fd;
}

void CopyToStandardOutput(int fd) {
  std::fflush(stdout);
  char buffer[1 << 16];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(n - done));
      if (w <= 0) return;
      done += w;
    }
}

// The summary line (unless quiet and all went well), and the worst of the files' exit
// statuses.
int Summarize(const std::vector<int>& status, const BatchRun& options) {
  int worst = kExitWritten;
  std::size_t written = 0, failed = 0, refused = 0;
  for (int s : status) {
    worst = WorseExit(worst, s);
    if (s == kExitWritten) ++written;
    else if (s == kExitStrict) ++refused;
    else ++failed;
  }
  if (!options.quiet || worst != kExitWritten) {
    std::string summary = "maploom: " + std::to_string(status.size()) + " scene files: " + std::to_string(written) + " " +
                          options.doneWord + ", " + std::to_string(failed) + " failed";
    if (refused > 0) summary += ", " + std::to_string(refused) + " " + options.strictWord;
    std::fprintf(stderr, "%s\n", summary.c_str());
  }
  return worst;
}

}  // namespace

int RunBatch(const RenderOptions& options, const std::vector<std::string>& args) {
  BatchRun run;
  run.scenePaths = options.scenePaths;
  run.jobs = options.jobs;
  run.quiet = options.quiet;
  return RunBatch(run, args);
}

int RunBatch(const BatchRun& options, const std::vector<std::string>& args) {
  InstallInterruptHandlers();
  static const bool cleanupAdded = AddInterruptCleanup(EndChildren);
  (void)cleanupAdded;
  const std::size_t count = options.scenePaths.size();
  const std::size_t parallel = static_cast<std::size_t>(options.jobs < 1 ? 1 : options.jobs);
  std::vector<int> status(count, kExitFailed);
  std::map<pid_t, std::size_t> running;
  std::map<pid_t, std::chrono::steady_clock::time_point> started;
  const bool showProgress = !options.quiet && isatty(STDERR_FILENO);
  std::size_t done = 0;
  std::size_t next = 0;
  // Collected outputs, printed in file order as soon as every earlier file's is.
  std::vector<int> outputs(count, -1);
  std::vector<bool> finished(count, false);
  std::size_t printed = 0;
  auto printReady = [&] {
    for (; printed < count && finished[printed]; ++printed)
      if (outputs[printed] >= 0) {
        CopyToStandardOutput(outputs[printed]);
        close(outputs[printed]);
        outputs[printed] = -1;
      }
  };
  while (next < count || !running.empty()) {
    while (next < count && running.size() < parallel) {
      std::string error;
      if (options.collectOutput) outputs[next] = OutputFile(&error);
      const pid_t pid = options.collectOutput && outputs[next] < 0 ? -1 : Spawn(ChildArgs(args, next), outputs[next], &error);
      if (pid < 0) {
        std::fprintf(stderr, "maploom: %s: cannot start a process for it: %s\n", options.scenePaths[next].c_str(),
                     error.c_str());
        status[next] = kExitFailed;
        finished[next] = true;
      } else {
        Track(pid);
        running[pid] = next;
        started[pid] = std::chrono::steady_clock::now();
      }
      ++next;
    }
    if (running.empty()) continue;
    int wstatus = 0;
    const pid_t pid = waitpid(-1, &wstatus, 0);
    if (pid < 0) break;  // no children left that we know of
    auto it = running.find(pid);
    if (it == running.end()) continue;
    Untrack(pid);
    if (WIFEXITED(wstatus)) {
      status[it->second] = WEXITSTATUS(wstatus);
    } else {
      std::fprintf(stderr, "maploom: %s: the render ended by signal %d (%s)\n",
                   options.scenePaths[it->second].c_str(), WTERMSIG(wstatus), strsignal(WTERMSIG(wstatus)));
      status[it->second] = kExitFailed;
    }
    ++done;
    finished[it->second] = true;
    printReady();
    if (showProgress) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started[pid]).count();
      const int s = status[it->second];
      std::fprintf(stderr, "maploom: [%zu/%zu] %s: %s (%.2f s)\n", done, count, options.scenePaths[it->second].c_str(),
                   s == kExitWritten ? options.doneWord : s == kExitStrict ? options.strictWord : "failed", seconds);
    }
    started.erase(pid);
    running.erase(it);
  }

  printReady();
  for (int fd : outputs)
    if (fd >= 0) close(fd);
  return Summarize(status, options);
}

}  // namespace standalone
