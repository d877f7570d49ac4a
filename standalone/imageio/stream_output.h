// Outputs that are not regular files. A character device or a FIFO (a pipe, standard
// output) cannot be replaced by renaming a temporary over it: it is written into. The image
// is made complete in memory first (an anonymous memory file, which leaves nothing behind
// whatever ends the process) and then sent in one pass, so that a failed or withheld image
// sends nothing. A folder, a socket or a block device is not a place for an image at all.
#pragma once

#include <cstdint>
#include <string>

namespace standalone {

enum class OutputKind {
  File,     // a regular file, or nothing yet: written beside and renamed over
  Stream,   // a character device or a FIFO: written into
  Open,     // an open file of this process named by number (/proc/self/fd/N, /dev/fd/N)
  Refused,  // a folder, a socket, a block device
};

// What `path` is as an output, symlinks followed. For Refused, *problem says what it is
// ("is a folder", "is a socket", "is a block device").
OutputKind OutputKindOf(const std::string& path, std::string* problem);

// An image file held in memory for the life of the object: a writer writes into path()
// (a /proc/self/fd name), the bytes are then sent on with SendTo.
class MemoryImageFile {
 public:
  MemoryImageFile();
  ~MemoryImageFile();
  MemoryImageFile(const MemoryImageFile&) = delete;
  MemoryImageFile& operator=(const MemoryImageFile&) = delete;

  // False (errno set) when no memory file could be made.
  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  std::uint64_t size() const;

  // Writes the whole content to `fd` (a pipe, a device, a file). A reader that closed the
  // pipe is an error, not a signal that ends the process. False with *error naming `name`:
  //   "standard output: the reader closed the pipe after 65536 of 210000 bytes"
  bool SendTo(int fd, const std::string& name, std::string* error) const;
  // SendTo the character device or FIFO at `target`, opened for writing (never created or
  // truncated; a FIFO waits for its reader). Messages name `target`.
  bool SendToPath(const std::string& target, std::string* error) const;

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace standalone
