// Streams: the kind of an output path, the memory file an image is made in, and the copy
// out of it with a closed pipe turned into an error. SIGPIPE is blocked on the writing
// thread for the copy and a pending one taken away after it, so the process survives a
// reader that went away and the write reports EPIPE.
#include "standalone/imageio/stream_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace standalone {
namespace {

bool NamesOpenFile(const std::string& path) {
  for (const char* prefix : {"/proc/self/fd/", "/dev/fd/"}) {
    const std::size_t n = std::strlen(prefix);
    if (path.size() > n && path.compare(0, n, prefix) == 0 &&
        path.find_first_not_of("0123456789", n) == std::string::npos)
      return true;
  }
  return false;
}

// While it lives, a write into a closed pipe fails with EPIPE instead of ending the process.
class PipeErrorsAsErrors {
 public:
  PipeErrorsAsErrors() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~PipeErrorsAsErrors() {
    // A SIGPIPE raised by our own write is taken away before the old mask returns.
    if (!alreadyPending_) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec now{0, 0};
      while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeErrorsAsErrors(const PipeErrorsAsErrors&) = delete;
  PipeErrorsAsErrors& operator=(const PipeErrorsAsErrors&) = delete;

 private:
  sigset_t old_;
  bool alreadyPending_ = false;
};

std::string Named(const std::string& name) { return name == "standard output" ? name : "\"" + name + "\""; }

}  // namespace

OutputKind OutputKindOf(const std::string& path, std::string* problem) {
  if (NamesOpenFile(path)) return OutputKind::Open;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return OutputKind::File;  // made new (or the write says why not)
  if (S_ISREG(st.st_mode)) return OutputKind::File;
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return OutputKind::Stream;
  if (problem)
    *problem = S_ISDIR(st.st_mode)    ? "is a folder"
               : S_ISSOCK(st.st_mode) ? "is a socket"
               : S_ISBLK(st.st_mode)  ? "is a block device"
                                      : "is not a file";
  return OutputKind::Refused;
}

MemoryImageFile::MemoryImageFile() : fd_(memfd_create("maploom-image", MFD_CLOEXEC)) {
  if (fd_ >= 0) path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryImageFile::~MemoryImageFile() {
  if (fd_ >= 0) close(fd_);
}

std::uint64_t MemoryImageFile::size() const {
  struct stat st;
  return fd_ >= 0 && fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool MemoryImageFile::SendTo(int fd, const std::string& name, std::string* error) const {
  const std::uint64_t total = size();
  std::vector<char> buffer(1 << 16);
  std::uint64_t sent = 0;
  PipeErrorsAsErrors scope;
  while (sent < total) {
    const ssize_t got = pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(sent));
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      if (error) *error = Named(name) + ": cannot read the image back: " + (got < 0 ? std::strerror(errno) : "it is shorter");
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        const int why = put < 0 ? errno : EIO;
        if (error)
          *error = Named(name) + (why == EPIPE ? ": the reader closed the pipe after " : ": cannot write after ") +
                   std::to_string(sent + static_cast<std::uint64_t>(done)) + " of " + std::to_string(total) +
                   " bytes" + (why == EPIPE ? "" : std::string(": ") + std::strerror(why));
        return false;
      }
      done += put;
    }
    sent += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool MemoryImageFile::SendToPath(const std::string& target, std::string* error) const {
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = Named(target) + ": cannot open for writing: " + std::strerror(errno);
    return false;
  }
  bool ok = SendTo(fd, target, error);
  if (close(fd) != 0 && ok && errno != EINTR) {
    if (error) *error = Named(target) + ": cannot write: " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace standalone
