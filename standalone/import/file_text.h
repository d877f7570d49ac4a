// The whole text of a model file in memory for the OBJ reader, followed by a '\n', a NUL and
// zero bytes to read ahead into. A regular file is mapped rather than copied: its pages are
// the page cache's own, so reading it touches no fresh memory. A file that shrinks while it
// is mapped would end the process (SIGBUS) on the first read of a page it no longer has;
// here such a page reads as zeros instead, and the text says that it lost pages, so that the
// reader fails with a message rather than crashing its process.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace standalone {

// Runs work(0) ... work(tasks - 1), on several threads where it may.
using TaskRunner = std::function<void(std::size_t tasks, const std::function<void(std::size_t)>& work)>;

class FileText {
 public:
  // Zero bytes after the text's NUL.
  static constexpr std::size_t kReadAhead = 16;

  FileText() = default;
  ~FileText();
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;

  // Reads the file at `path`: mapped where the system allows it, else read in up to `bands`
  // bands run by `run`. False with *error ("<path>: cannot be opened", ": is not a regular
  // file", ": cannot be read") when it cannot be read. Once only.
  bool Read(const std::string& path, std::size_t bands, const TaskRunner& run, std::string* error);

  // The text and the '\n' and NUL after it: size() is the file's size + 2; at least
  // kReadAhead zero bytes follow.
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  char operator[](std::size_t i) const { return data_[i]; }
  bool mapped() const { return mapping_ != nullptr; }

  // Whether the file became shorter while mapped, so that some of its text read as zeros.
  bool LostPages() const;

 private:
  bool Map(int fd, std::size_t bytes);
  bool Copy(int fd, std::size_t bytes, std::size_t bands, const TaskRunner& run);

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::unique_ptr<char[]> copy_;  // the text when read, not mapped
  void* mapping_ = nullptr;
  std::size_t mappingBytes_ = 0;
  int guard_ = -1;  // the mapping's place among the guarded ranges
};

// For tests: called with the path once a file's text is mapped, before it is read (to shrink
// the file under the mapping). Null: nothing is called.
using MappedTextHook = void (*)(const std::string& path);
void SetMappedTextHookForTests(MappedTextHook hook);

}  // namespace standalone
