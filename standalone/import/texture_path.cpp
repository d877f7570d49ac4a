// Texture path lookup: separators, case-insensitive components, the base name beside the
// model file.
#include "standalone/import/texture_path.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace standalone {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// The entry of `dir` named `name` without regard to letter case (an exact match first).
fs::path MatchInFolder(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  fs::path exact = dir / name;
  if (fs::exists(exact, ec)) return exact;
  const std::string want = Lower(name);
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end;
  // Sorted so that a folder with "A.jpg" and "a.JPG" gives the same answer every time.
  std::vector<fs::path> found;
  for (; !ec && it != end; it.increment(ec))
    if (Lower(it->path().filename().string()) == want) found.push_back(it->path());
  if (found.empty()) return {};
  std::sort(found.begin(), found.end());
  return dir.empty() ? found.front().filename() : found.front();
}

// Each component of relative path `rel` under `base` matched without regard to case.
fs::path MatchComponents(const fs::path& base, const fs::path& rel) {
  fs::path at = base;
  for (const fs::path& part : rel) {
    const std::string s = part.string();
    if (s.empty() || s == ".") continue;
    if (s == "..") {
      at /= "..";
      continue;
    }
    fs::path next = MatchInFolder(at, s);
    if (next.empty()) return {};
    at = next;
  }
  return at;
}

fs::path Resolve(const std::string& named, const fs::path& folder);

}  // namespace

fs::path ResolveTexturePath(const std::string& named, const fs::path& folder) {
  const fs::path found = Resolve(named, folder);
  return found.empty() ? found : found.lexically_normal();
}

namespace {

fs::path Resolve(const std::string& named, const fs::path& folder) {
  std::string s = named;
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.rfind("file://", 0) == 0) s.erase(0, 7);
  bool windowsAbsolute = s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
  if (!windowsAbsolute && s.rfind("//", 0) == 0) s.erase(0, 2);  // relative to the model file
  // Model files sometimes pad names with blanks or a terminating zero.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '\0')) s.pop_back();
  if (s.empty()) return {};

  fs::path p(windowsAbsolute ? s.substr(2) : s);
  if (!windowsAbsolute) {
    // 1. As written.
    fs::path direct = p.is_absolute() ? p : folder / p;
    if (IsFile(direct)) return direct;
    // 2. Letter case ignored, component by component.
    fs::path matched = p.is_absolute() ? MatchComponents(p.root_path(), p.relative_path())
                                       : MatchComponents(folder, p);
    if (IsFile(matched)) return matched;
  }
  // 3. A rooted path ("\..\maps\x.jpg", "C:\maps\x.jpg") read below the model file's folder:
  //    exporters write such paths for files that sit near the model on the artist's machine.
  if (p.has_root_directory() || windowsAbsolute) {
    fs::path below = MatchComponents(folder, p.relative_path());
    if (IsFile(below)) return below;
  }
  // 4. The file name alone beside the model file.
  const std::string base = p.filename().string();
  if (base.empty() || base == "." || base == "..") return {};
  fs::path beside = MatchInFolder(folder, base);
  if (IsFile(beside)) return beside;
  return {};
}

}  // namespace
}  // namespace standalone
