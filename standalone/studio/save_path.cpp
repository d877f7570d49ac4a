// Confining Save Image to the studio's start folder.
#include "standalone/studio/save_path.h"

#include <filesystem>

#include "standalone/imageio/image_file.h"
#include "standalone/imageio/image_format_table.h"

namespace fs = std::filesystem;

namespace standalone {
namespace {

// Whether `inner` is `folder` or lies below it (both absolute and normal).
bool Inside(const fs::path& inner, const fs::path& folder) {
  // Compares whole path components rather than characters, so /work2 does not count as inside
  // /work.
  auto f = folder.begin(), i = inner.begin();
  for (; f != folder.end(); ++f, ++i) {
    if (f->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *f) return false;
  }
  return true;
}

}  // namespace

bool ResolveSavePath(const std::string& name, const std::string& startFolder, bool allowAnyPath,
                     SaveTarget* target, std::string* error) {
  // An embedded NUL would end the name early once it is passed to the system as a C string.
  if (name.empty() || name.find('\0') != std::string::npos) {
    *error = "type a file name, for example layout.png";
    return false;
  }
  const fs::path typed(name);
  std::error_code ec;
  // The start folder is resolved too, because Inside can only compare two paths whose symbolic
  // links are both resolved.
  const fs::path start = fs::canonical(startFolder, ec);
  if (ec) {
    *error = "the start folder \"" + startFolder + "\" cannot be read: " + ec.message();
    return false;
  }
  if (typed.is_absolute() && !allowAnyPath) {
    *error = "\"" + name + "\": give a name inside " + start.string() +
             " (absolute names need the studio to be started with --allow-any-path)";
    return false;
  }
  // The weak form accepts a file that does not exist yet, which is usual for a save; canonical
  // would fail on it.
  const fs::path full = fs::weakly_canonical(typed.is_absolute() ? typed : start / typed, ec);
  if (ec) {
    *error = "\"" + name + "\": " + ec.message();
    return false;
  }
  // Tested on the resolved path: with the start folder /work, "../b.png" becomes /b.png and is
  // refused here.
  if (!typed.is_absolute() && !Inside(full, start)) {
    *error = "\"" + name + "\" lies outside " + start.string() + ": saves stay inside the folder the studio was started in";
    return false;
  }
  // A name such as "." resolves to the start folder itself, which passes Inside and is stopped
  // here.
  if (full.filename().empty() || fs::is_directory(full, ec)) {
    *error = "\"" + name + "\" is a folder: give a file name, for example layout.png";
    return false;
  }
  if (!fs::is_directory(full.parent_path(), ec)) {
    *error = "\"" + name + "\": the folder " + full.parent_path().string() + " does not exist";
    return false;
  }
  const std::string format = FormatFromExtension(full.string());
  if (format.empty()) {
    *error = "\"" + name + "\": use " + ImageFormatExtensions();
    return false;
  }
  // The target is written only after every check has passed, so a refusal leaves it as it was.
  target->path = full.string();
  target->format = format;
  return true;
}

}  // namespace standalone
