// Where a rendered image goes. The host writes it under a pending name; only a complete,
// wanted image reaches the user's name:
// - a file: the pending name lies in the folder of the real target (an output that is a
//   symlink is written through to what it points at), and the rename over the target keeps
//   an existing file's permission bits;
// - "-": standard output; the image is written to a temporary file first and copied out.
#pragma once

#include <string>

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
  // the symlink chain cannot be followed or no temporary can be made.
  bool Prepare(const std::string& path, std::string* error);

  const std::string& path() const { return path_; }        // as the user gave it
  const std::string& pending() const { return pending_; }  // where the host writes
  bool toStandardOutput() const { return path_ == "-"; }
  bool written() const;  // the pending image exists

  // Moves the pending image to its place. False with *error (naming path()) on failure; the
  // target is then as it was.
  bool Commit(std::string* error);
  // Removes the pending image, if any.
  void Discard();

 private:
  std::string path_, target_, pending_;
};

// Follows a chain of symlinks from path to the file it finally names (which need not exist
// yet); a path that is not a symlink answers itself. False with *error on a loop.
bool ResolveSymlinks(const std::string& path, std::string* resolved, std::string* error);

}  // namespace standalone
