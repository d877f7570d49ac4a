// The pending image and its move into place: rename within the target's folder (atomic),
// permission bits kept, symlinks written through; or a copy to standard output.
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
    if (!fs::is_symlink(fs::symlink_status(current, ec))) {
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
    : path_(std::move(other.path_)), target_(std::move(other.target_)), pending_(std::move(other.pending_)) {
  other.pending_.clear();
}

bool OutputFile::Prepare(const std::string& path, std::string* error) {
  path_ = path;
  if (toStandardOutput()) {
    // A private temporary: the host's writer replaces it with the complete image.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/maploom-stdout-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      *error = "cannot make a temporary file for standard output: " + std::string(std::strerror(errno));
      return false;
    }
    close(fd);
    pending_ = name.data();
    RegisterTemporary(pending_);
    std::remove(pending_.c_str());  // written() tells whether the host wrote it
    return true;
  }
  if (!ResolveSymlinks(path, &target_, error)) return false;
  // The image is written under a short hidden name in the real target's folder, so a
  // failed or refused render never leaves a file under the target's name.
  pending_ = PendingPath(target_);
  RegisterTemporary(pending_);
  return true;
}

bool OutputFile::written() const {
  std::error_code ec;
  return !pending_.empty() && fs::exists(pending_, ec);
}

bool OutputFile::Commit(std::string* error) {
  if (toStandardOutput()) {
    std::FILE* in = std::fopen(pending_.c_str(), "rb");
    if (!in) {
      *error = "standard output: cannot read the image back: " + std::string(std::strerror(errno));
      return false;
    }
    char buffer[1 << 16];
    std::size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, stdout) == n;
    ok = ok && !std::ferror(in) && std::fflush(stdout) == 0;
    std::fclose(in);
    if (!ok) *error = "standard output: cannot write the image: " + std::string(std::strerror(errno));
    Discard();
    return ok;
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
  if (pending_.empty()) return;
  std::remove(pending_.c_str());
  UnregisterTemporary(pending_);
  pending_.clear();
}

}  // namespace standalone
