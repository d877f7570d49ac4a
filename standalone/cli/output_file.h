// Where a rendered image goes. The host writes it under a pending name; only a complete,
// wanted image reaches the user's name:
// - a file: the pending name lies in the folder of the real target (an output that is a
//   symlink is written through to what it points at), and the rename over the target keeps
//   an existing file's permission bits;
// - "-", or a character device or FIFO (named or through a symlink): the image is made in
//   memory (no temporary file anywhere) and written into the stream on Commit, never
//   renamed over it; a folder, socket or block device is refused by Prepare.
#pragma once

#include <memory>
#include <string>

#include "standalone/imageio/stream_output.h"

namespace standalone {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // discards a pending image that was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;

  // Chooses the pending name for `path` ("-" for standard output). False with *error when
  // the symlink chain cannot be followed, no pending image can be made, or `path` is a
  // folder, socket or block device.
  bool Prepare(const std::string& path, std::string* error);

  const std::string& path() const { return path_; }        // as the user gave it
  const std::string& pending() const { return pending_; }  // where the host writes
  bool toStandardOutput() const { return path_ == "-"; }
  bool toStream() const { return memory_ != nullptr; }  // standard output, a device, a FIFO
  bool written() const;  // the pending image exists

  // Moves the pending image to its place. False with *error (naming path()) on failure; the
  // target is then as it was.
  bool Commit(std::string* error);
  // Removes the pending image, if any.
  void Discard();

 private:
  std::string path_, target_, pending_;
  std::unique_ptr<MemoryImageFile> memory_;  // the pending image of a stream
};

// Follows a chain of symlinks from path to the file it finally names (which need not exist
// yet); a path that is not a symlink answers itself, and the chain stops at an open file
// named by number (/dev/stdout stops at /proc/self/fd/1). False with *error on a loop.
bool ResolveSymlinks(const std::string& path, std::string* resolved, std::string* error);

}  // namespace standalone
