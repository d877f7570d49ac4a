// The pending image and its move into place: rename within the target's folder (atomic),
// permission bits kept, symlinks written through; or, for a stream, a memory file sent into
// it whole.
#include "standalone/cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "standalone/imageio/replace_file.h"

namespace fs = std::filesystem;

namespace standalone {
namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

bool ResolveSymlinks(const std::string& path, std::string* resolved, std::string* error) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    // /dev/stdout leads to /proc/self/fd/1: an open file, written into as it is.
    if (OutputKindOf(current.string(), nullptr) == OutputKind::Open || !fs::is_symlink(fs::symlink_status(current, ec))) {
      *resolved = current.string();
      return true;
    }
    fs::path next = fs::read_symlink(current, ec);
    if (ec) {
      *error = Quoted(path) + ": cannot read the symlink: " + ec.message();
      return false;
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  *error = Quoted(path) + ": too many levels of symlinks";
  return false;
}

OutputFile::~OutputFile() { Discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      pending_(std::move(other.pending_)),
      memory_(std::move(other.memory_)) {
  other.pending_.clear();
}

bool OutputFile::Prepare(const std::string& path, std::string* error) {
  path_ = path;
  if (!toStandardOutput() && !ResolveSymlinks(path, &target_, error)) return false;
  std::string problem;
  const OutputKind kind = toStandardOutput() ? OutputKind::Stream : OutputKindOf(target_, &problem);
  if (kind == OutputKind::Refused) {
    *error = Quoted(path) + ": " + problem + ", not a file an image can be written to";
    return false;
  }
  if (kind == OutputKind::Stream || kind == OutputKind::Open) {
    // The host writes into memory; nothing reaches the stream before Commit.
    memory_ = std::make_unique<MemoryImageFile>();
    if (!memory_->ok()) {
      *error = Quoted(path) + ": cannot hold the image in memory: " + std::strerror(errno);
      memory_.reset();
      return false;
    }
    pending_ = memory_->path();
    return true;
  }
  // The image is written under a short hidden name in the real target's folder, so a
  // failed or refused render never leaves a file under the target's name.
  pending_ = PendingPath(target_);
  RegisterTemporary(pending_);
  return true;
}

bool OutputFile::written() const {
  if (memory_) return memory_->size() > 0;
  std::error_code ec;
  return !pending_.empty() && fs::exists(pending_, ec);
}

bool OutputFile::Commit(std::string* error) {
  if (memory_) {
    const bool sent = toStandardOutput() ? std::fflush(stdout) == 0 && memory_->SendTo(STDOUT_FILENO, "standard output", error)
                                         : memory_->SendToPath(target_, error);
    Discard();
    return sent;
  }
  // An existing target keeps its permission bits (a new one gets what the umask gives).
  struct stat existing;
  if (stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    chmod(pending_.c_str(), existing.st_mode & 07777);
  std::string why;
  if (!RenameDurably(pending_, target_, &why)) {
    Discard();
    *error = Quoted(path_) + ": cannot write: " + why;
    return false;
  }
  UnregisterTemporary(pending_);
  pending_.clear();
  return true;
}

void OutputFile::Discard() {
  if (memory_) {
    memory_.reset();
    pending_.clear();
    return;
  }
  if (pending_.empty()) return;
  std::remove(pending_.c_str());
  UnregisterTemporary(pending_);
  pending_.clear();
}

}  // namespace standalone
