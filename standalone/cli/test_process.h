// For the command-line tests: running the built maploom binary without a shell, its
// standard error captured, and a scratch folder per test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace standalone::testing {

struct Run {
  int status = -1;  // exit code, or 1000 + signal when killed
  std::string err;
};

// Starts maploom with `args`; its standard error goes to *errFd (when given, the read end
// of a pipe), standard input and output to /dev/null.
inline pid_t SpawnMaploom(const std::vector<std::string>& args, int* errFd = nullptr) {
  int fds[2] = {-1, -1};
  if (errFd && pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    dup2(errFd ? fds[1] : devnull, STDERR_FILENO);
    if (errFd) close(fds[0]);
    std::vector<std::string> copy = args;
    std::string program = MAPLOOM_BINARY;
    std::vector<char*> argv{program.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (errFd) {
    close(fds[1]);
    *errFd = fds[0];
  }
  return pid;
}

inline int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

inline Run RunMaploom(const std::vector<std::string>& args) {
  int errFd = -1;
  const pid_t pid = SpawnMaploom(args, &errFd);
  Run run;
  char buffer[4096];
  for (ssize_t n; (n = read(errFd, buffer, sizeof buffer)) > 0;)
    run.err.append(buffer, static_cast<std::size_t>(n));
  close(errFd);
  run.status = WaitFor(pid);
  return run;
}

inline std::vector<std::string> FolderNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The warnings of a run's standard error: each "maploom: warning: " line without that prefix.
inline std::vector<std::string> WarningLines(const std::string& err) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < err.size(); at = end + 1) {
    end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    if (err.compare(at, 18, "maploom: warning: ") == 0) lines.push_back(err.substr(at + 18, end - at - 18));
  }
  return lines;
}

// A fresh folder for each test, removed afterwards.
class MaploomFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("maploom_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "out");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

}  // namespace standalone::testing
