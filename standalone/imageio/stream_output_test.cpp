// Outputs that are not regular files: FIFOs and character devices (made in the test's own
// folder, never the machine's) are written into and stay what they were, named or through
// a symlink; folders, sockets and block devices are refused; a reader that closes its pipe
// early is an error with a message, not a signal that ends the process.
#include "standalone/imageio/stream_output.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using StreamOutput = testing::ScratchFolder;

// A 5 x 3 image with every pixel different.
std::vector<BMM_Color_64> Pixels() {
  std::vector<BMM_Color_64> pixels;
  for (int i = 0; i < 15; ++i)
    pixels.push_back({static_cast<WORD>(i * 4000), static_cast<WORD>(65535 - i * 3000), 7, static_cast<WORD>(i * 100)});
  return pixels;
}

bool MakeNode(const std::string& path, mode_t type, unsigned major, unsigned minor) {
  return mknod(path.c_str(), type | 0600, makedev(major, minor)) == 0;
}

// Reads everything a FIFO's writer sends, on a thread of its own.
class FifoReader {
 public:
  explicit FifoReader(std::string path) : thread_([this, path] {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) bytes_.append(buffer, static_cast<std::size_t>(n));
    if (fd >= 0) close(fd);
  }) {}
  std::string Finish() {
    thread_.join();
    return bytes_;
  }

 private:
  std::string bytes_;
  std::thread thread_;
};

TEST_F(StreamOutput, FifosAndDevicesAreWrittenIntoAndStayWhatTheyWere) {
  const std::vector<BMM_Color_64> pixels = Pixels();
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink(Path("pipe").c_str(), Path("pipe-link").c_str()), 0);
  // The kernel's null device (1, 3), as a private node of this folder.
  const bool devices = MakeNode(Path("null"), S_IFCHR, 1, 3);
  if (devices) {
    ASSERT_EQ(symlink("null", Path("null-link").c_str()), 0);
  }
  for (const char* format : {"png", "tif", "svg"}) {
    // What a regular file of the image holds, byte for byte.
    std::string error;
    const std::string file = Path(std::string("reference.") + format);
    ASSERT_TRUE(WriteImageFile(file, format, pixels.data(), 5, 3, WriteOptions{}, &error)) << error;
    const testing::Bytes expected = testing::ReadBytes(file);
    for (const char* name : {"pipe", "pipe-link"}) {
      SCOPED_TRACE(std::string(format) + " into " + name);
      FifoReader reader(Path("pipe"));
      EXPECT_TRUE(WriteImageFile(Path(name), format, pixels.data(), 5, 3, WriteOptions{}, &error)) << error;
      const std::string got = reader.Finish();
      EXPECT_EQ(testing::Bytes(got.begin(), got.end()), expected);
    }
    if (!devices) continue;
    for (const char* name : {"null", "null-link"})
      EXPECT_TRUE(WriteImageFile(Path(name), format, pixels.data(), 5, 3, WriteOptions{}, &error)) << name << error;
  }
  struct stat st;
  ASSERT_EQ(stat(Path("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat(Path("pipe-link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  if (devices) {
    ASSERT_EQ(stat(Path("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
  } else {
    GTEST_SKIP() << "no device node can be made here (mknod needs CAP_MKNOD); the FIFOs were checked";
  }
}

TEST_F(StreamOutput, FoldersSocketsAndBlockDevicesAreRefused) {
  const std::vector<BMM_Color_64> pixels = Pixels();
  std::filesystem::create_directories(Path("folder"));
  const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* name;
    const char* what;
  };
  std::vector<Case> cases = {{"folder", "is a folder"}, {"socket", "is a socket"}};
  // A loop device's number; the node is only looked at, never opened.
  if (MakeNode(Path("block"), S_IFBLK, 7, 250)) cases.push_back({"block", "is a block device"});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteImageFile(Path(c.name), "png", pixels.data(), 5, 3, WriteOptions{}, &error)) << c.name;
    std::string expected = "\"";
    expected += Path(c.name);
    expected += "\": ";
    expected += c.what;
    EXPECT_EQ(error, expected + ", not a file an image can be written to");
  }
  close(sock);
  struct stat st;
  ASSERT_EQ(lstat(Path("socket").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
  EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
}

// A reader that goes away: the write fails with how far it got, and the process lives on.
TEST_F(StreamOutput, AClosedPipeIsAnErrorNotASignal) {
  MemoryImageFile memory;
  ASSERT_TRUE(memory.ok());
  std::string error;
  ASSERT_TRUE(WriteImageFile(memory.path(), "png", Pixels().data(), 5, 3, WriteOptions{}, &error)) << error;
  ASSERT_GT(memory.size(), 0u);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_FALSE(memory.SendTo(fds[1], "standard output", &error));
  EXPECT_EQ(error, "standard output: the reader closed the pipe after 0 of " + std::to_string(memory.size()) + " bytes");
  close(fds[1]);
  // The pipe's signal was taken away: none is left pending for the process.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

}  // namespace
}  // namespace standalone
