// Replacing a file through a temporary beside it: rename() within one folder is atomic,
// so readers see either the old file or the complete new one, never a partial write.
#include "standalone/imageio/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "standalone/imageio/image_formats.h"

namespace standalone {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// Opens a new temporary in the target's folder. The name carries the process id and a
// counter, and O_EXCL makes the claim, so concurrent writers (threads or processes) never
// share a temporary. Mode 0666 lets the umask decide, as for any file the user creates.
bool CreateTemporary(const std::string& target, std::string* temporary, int* errorNumber) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = folder + ".maploom-" + std::to_string(getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      *temporary = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *errorNumber = errno;
  return false;
}

}  // namespace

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
    std::remove(temporary.c_str());
    if (message.empty()) message = FileError(target, "cannot write file");
    if (error) *error = message;
    return false;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    errorNumber = errno;
    std::remove(temporary.c_str());
    return Fail(error, target, std::string("cannot replace file: ") + std::strerror(errorNumber));
  }
  return true;
}

}  // namespace standalone
