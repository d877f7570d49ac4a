// A model file's text, mapped or read. The mapping is laid out as one reserved run of pages:
// the file's pages (read-only, mapped at once so that reading them takes no page faults),
// then zero pages to reach the '\n', the NUL and the read-ahead bytes. Only the page the
// '\n' lands in is written, so at most one page of the file is copied; should the file
// shrink, that copy goes too, and the guard puts the '\n' back in its page of zeros (every
// scan of the text stops at it).
#include "standalone/import/file_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "standalone/import/mapped_range_guard.h"

namespace standalone {
namespace {

std::atomic<MappedTextHook> gMappedHook{nullptr};

std::size_t PageSize() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Reads [begin, end) of the open file into `out`; false on an error or an early end.
bool ReadRange(int fd, char* out, std::size_t begin, std::size_t end) {
  while (begin < end) {
    const ssize_t got = pread(fd, out + begin, end - begin, static_cast<off_t>(begin));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    begin += static_cast<std::size_t>(got);
  }
  return true;
}

// Closes the descriptor on the way out, whichever way that is.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

void SetMappedTextHookForTests(MappedTextHook hook) { gMappedHook.store(hook); }

FileText::~FileText() {
  if (!mapping_) return;
  UnguardMappedRange(guard_);
  munmap(mapping_, mappingBytes_);
}

bool FileText::LostPages() const { return mapping_ && GuardedRangeLostPages(guard_); }

bool FileText::Read(const std::string& path, std::size_t bands, const TaskRunner& run, std::string* error) {
  const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  struct stat st;
  if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = path + ": is not a regular file";
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(st.st_size);
  if (Map(file.fd, bytes)) {
    if (const MappedTextHook hook = gMappedHook.load()) hook(path);
    return true;
  }
  if (Copy(file.fd, bytes, bands, run)) return true;
  if (error) *error = path + ": cannot be read";
  return false;
}

bool FileText::Map(int fd, std::size_t bytes) {
  if (bytes == 0) return false;  // nothing to map: read (which needs no pages of the file)
  const std::size_t page = PageSize();
  const std::size_t filePages = RoundUp(bytes, page);
  const std::size_t total = RoundUp(bytes + 2 + kReadAhead, page);
  void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return false;
  // Guarded before the file is in place: it may shrink at any moment from now on.
  const int guard = GuardMappedRange(base, filePages, static_cast<char*>(base) + bytes);
  auto give_up = [&] {
    UnguardMappedRange(guard);
    munmap(base, total);
    return false;
  };
  if (guard < 0) return give_up();
  if (mmap(base, filePages, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) == MAP_FAILED) return give_up();
  char* text = static_cast<char*>(base);
  // The page the text ends in takes the '\n' (a private copy of that one page).
  if (bytes % page != 0 && mprotect(text + filePages - page, page, PROT_READ | PROT_WRITE) != 0) return give_up();
  std::memset(text + bytes, 0, 2 + kReadAhead);
  text[bytes] = '\n';
  mapping_ = base;
  mappingBytes_ = total;
  guard_ = guard;
  data_ = text;
  size_ = bytes + 2;
  return true;
}

bool FileText::Copy(int fd, std::size_t bytes, std::size_t bands, const TaskRunner& run) {
  // Left uninitialised: the bytes are written once, by the read, on the threads that read
  // them (so that the first touch of the buffer's pages is shared out too).
  copy_.reset(new char[bytes + 2 + kReadAhead]);
  char* text = copy_.get();
  constexpr std::size_t kBandBytes = std::size_t{4} << 20;
  bands = std::clamp<std::size_t>(bytes / kBandBytes, 1, std::max<std::size_t>(bands, 1));
  std::vector<char> ok(bands, 0);
  run(bands, [&](std::size_t b) { ok[b] = ReadRange(fd, text, bytes * b / bands, bytes * (b + 1) / bands); });
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) {
    copy_.reset();
    return false;
  }
  std::memset(text + bytes, 0, 2 + kReadAhead);
  text[bytes] = '\n';
  data_ = text;
  size_ = bytes + 2;
  return true;
}

}  // namespace standalone
