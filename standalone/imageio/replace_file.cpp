// Replacing a file through a temporary beside it: rename() within one folder is atomic,
// so readers see either the old file or the complete new one, never a partial write. The
// file is synced before the rename and its folder after, so a crash or power loss cannot
// leave a target that names an empty or partial file.
#include "standalone/imageio/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/thread_count.h"
#include "standalone/imageio/image_formats.h"

namespace standalone {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// The registry of temporaries: fixed slots, so the signal handler reads them without
// locks or allocation. A slot is free (0), being filled (1) or holds a path (2).
struct TemporarySlot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
std::array<TemporarySlot, 64> temporaries;

std::atomic<unsigned> counter{0};

// fsync of a file or folder by name; errno is kept on failure.
bool SyncPath(const std::string& path, bool folder) {
  const char* name = path.empty() ? "." : path.c_str();
  int fd = open(name, (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0 && !folder && errno == EACCES) fd = open(name, O_WRONLY | O_CLOEXEC);  // umask 0477
  if (fd < 0) return false;
  // Some file systems cannot sync a folder (EINVAL): nothing more can be done there.
  const bool synced = fsync(fd) == 0 || (folder && errno == EINVAL);
  const int syncError = errno;
  close(fd);
  errno = syncError;
  return synced;
}

// Opens a new temporary in the target's folder. The name carries the process id and a
// counter, and O_EXCL makes the claim, so concurrent writers (threads or processes) never
// share a temporary. Mode 0666 lets the umask decide, as for any file the user creates.
bool CreateTemporary(const std::string& target, std::string* temporary, int* errorNumber) {
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + ".maploom-" + std::to_string(getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    RegisterTemporary(name);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      *temporary = name;
      return true;
    }
    const int openError = errno;
    UnregisterTemporary(name);
    errno = openError;
    if (errno != EEXIST) break;
  }
  *errorNumber = errno;
  return false;
}

// The file a rename replaces is freed by whoever drops the last reference to it, and for a
// large file that takes milliseconds: its cached pages are dropped and its blocks handed
// back (about 3 ms for 24 MB, 40 ms for 400 MB on ext4). A reference taken before the
// rename and dropped on a helper thread keeps that off the writer's path. Below about a
// megabyte the release is cheaper than starting the thread.
constexpr off_t kReleaseOffThreadBytes = off_t{1} << 20;

// A reference to the large regular file at `path` that nothing else names (one link), or
// -1. O_PATH opens nothing: a FIFO or a file without read permission is never touched.
int HoldReplaced(const std::string& path) {
  if (PassThreadCount() <= 1) return -1;
  const int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
      info.st_size >= kReleaseOffThreadBytes)
    return fd;
  close(fd);
  return -1;
}

// Drops the reference on a helper thread that ends with it; on the caller's thread when no
// thread can be started. Safe at exit: the thread touches nothing but the descriptor.
void ReleaseReplaced(int fd) {
  if (fd < 0) return;
  try {
    std::thread([fd] { close(fd); }).detach();
  } catch (...) {  // no thread (std::system_error) or no memory for its state
    close(fd);
  }
}

void RemoveTemporary(const std::string& path) {
  std::remove(path.c_str());
  UnregisterTemporary(path);
}

}  // namespace

void RegisterTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (TemporarySlot& slot : temporaries) {
    int expected = 0;
    if (!slot.state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(2);
    return;
  }
}

void UnregisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporaries)
    if (slot.state.load() == 2 && path == slot.path) {
      int expected = 2;
      slot.state.compare_exchange_strong(expected, 0);
      return;
    }
}

void RemoveRegisteredTemporaries() {
  for (TemporarySlot& slot : temporaries)
    if (slot.state.load() == 2) unlink(slot.path);
}

std::string PendingPath(const std::string& target) {
  std::string extension;
  const std::size_t dot = target.find_last_of('.');
  const std::size_t slash = target.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && target.size() - dot <= 8)
    extension = target.substr(dot);
  return FolderOf(target) + ".maploom-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + ".pending" + extension;
}

bool RenameDurably(const std::string& from, const std::string& to, std::string* why) {
  auto failed = [&] {
    if (why) *why = std::strerror(errno);
    return false;
  };
  // Nothing but a regular file (or a symlink) is ever replaced: a device, FIFO, socket or
  // folder under that name stays what it is.
  struct stat existing;
  if (lstat(to.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    errno = S_ISDIR(existing.st_mode) ? EISDIR : EEXIST;
    if (why) *why = S_ISDIR(existing.st_mode) ? "it is a folder" : "it is not a regular file, and is never replaced";
    return false;
  }
  if (!SyncPath(from, false)) return failed();
  const int replaced = HoldReplaced(to);
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    const int renameError = errno;
    if (replaced >= 0) close(replaced);
    errno = renameError;
    return failed();
  }
  ReleaseReplaced(replaced);
  // The rename has happened; a folder that cannot be synced is reported, as the new name may
  // not survive a crash, but `from` is gone.
  if (!SyncPath(FolderOf(to), true)) {
    if (why) *why = std::string("renamed, but the folder cannot be synced: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool ReplaceFileAtomically(
    const std::string& target,
    const std::function<bool(const std::string& temporary, std::string* error)>& write,
    std::string* error) {
  std::string temporary;
  int errorNumber = 0;
  if (!CreateTemporary(target, &temporary, &errorNumber))
    return Fail(error, target, std::string("cannot create file: ") + std::strerror(errorNumber));

  std::string message;
  bool written = false;
  try {
    written = write(temporary, &message);
  } catch (const std::exception& e) {
    // Out of memory for a row buffer and the like: the file is just not written.
    message = FileError(target, std::string("cannot write file: ") + e.what());
  }
  if (!written) {
    RemoveTemporary(temporary);
    if (message.empty()) message = FileError(target, "cannot write file");
    if (error) *error = message;
    return false;
  }
  std::string why;
  if (!RenameDurably(temporary, target, &why)) {
    RemoveTemporary(temporary);
    return Fail(error, target, "cannot replace file: " + why);
  }
  UnregisterTemporary(temporary);
  return true;
}

}  // namespace standalone
