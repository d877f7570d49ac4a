// The command line's outputs that are not regular files: a FIFO or a character device
// (private nodes in the test's folder), named or through a symlink, gets the image written
// into it and stays what it was; standard output gets the image without a temporary file,
// and a reader that closes the pipe early makes an error with a message, not a death by
// SIGPIPE.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "standalone/cli/test_process.h"

namespace standalone {
namespace {

using StreamOutputs = testing::MaploomFolder;
namespace fs = std::filesystem;

// One quad with UVs inside the unit square.
const char* kQuadObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.25 0.25\nvt 0.75 0.25\nvt 0.75 0.75\nvt 0.25 0.75\nf 1/1 2/2 3/3 4/4\n";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(StreamOutputs, AFifoOrADeviceIsWrittenIntoNeverReplaced) {
  const std::string obj = (dir / "quad.obj").string();
  std::ofstream(obj) << kQuadObj;
  const std::vector<std::string> size = {"--width", "64", "--height", "64", "-q", "--format", "png"};
  auto render = [&](const std::string& out) {
    std::vector<std::string> args = {"render", obj, "-o", out};
    args.insert(args.end(), size.begin(), size.end());
    return testing::RunMaploom(args);
  };
  ASSERT_EQ(render((dir / "reference.png").string()).status, 0);
  const std::string expected = ReadAll(dir / "reference.png");

  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", dir / "pipe-link.png");
  for (const char* name : {"pipe", "pipe-link.png"}) {
    std::string got;
    std::thread reader([&] { got = ReadAll(dir / "pipe"); });
    const testing::Run run = render((dir / name).string());
    reader.join();
    EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
    EXPECT_EQ(got, expected) << name;
    EXPECT_TRUE(fs::is_fifo(dir / "pipe")) << name;
  }
  // The kernel's null device as a node of this folder (needs CAP_MKNOD).
  if (mknod((dir / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
    fs::create_symlink("null", dir / "null-link");
    for (const char* name : {"null", "null-link"}) {
      const testing::Run run = render((dir / name).string());
      EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
      struct stat st;
      ASSERT_EQ(stat((dir / "null").c_str(), &st), 0);
      EXPECT_TRUE(S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3)) << name;
    }
  }
  // No pending file was left beside any of them.
  for (const std::string& name : testing::FolderNames(dir)) EXPECT_EQ(name.find(".maploom-"), std::string::npos) << name;
}

// `maploom render ... -o - | head -c 100`: the reader takes 100 bytes and goes away.
TEST_F(StreamOutputs, StandardOutputClosedEarlyIsAnErrorAndLeavesNoFile) {
  const std::string obj = (dir / "quad.obj").string();
  std::ofstream(obj) << kQuadObj;
  fs::create_directories(dir / "tmp");
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  const std::string tmp = "TMPDIR=" + (dir / "tmp").string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    // The image is far larger than the pipe holds: 512 x 512 at 8 bytes a pixel, stored.
    std::vector<std::string> args = {MAPLOOM_BINARY, "render", obj, "-o", "-", "--width", "512", "--height", "512", "--png-level", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string env = tmp;
    char* envp[] = {env.data(), nullptr};
    execve(MAPLOOM_BINARY, argv.data(), envp);
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  char first[100];
  std::size_t got = 0;
  for (ssize_t n; got < sizeof first && (n = read(out[0], first + got, sizeof first - got)) > 0;) got += static_cast<std::size_t>(n);
  close(out[0]);
  std::string message;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  const int status = testing::WaitFor(pid);
  EXPECT_EQ(got, sizeof first);
  EXPECT_EQ(std::string(first + 1, 3), "PNG");
  EXPECT_EQ(status, 1) << message;  // not 1000 + SIGPIPE
  EXPECT_NE(message.find("maploom: standard output: the reader closed the pipe after "), std::string::npos) << message;
  EXPECT_TRUE(testing::FolderNames(dir / "tmp").empty());
}

}  // namespace
}  // namespace standalone
