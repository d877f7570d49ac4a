// Texture images of a scene load: a cache by canonical file name, and the lookup through
// the extra texture folders with the confinement check.
#include "standalone/import/texture_cache.h"

#include <system_error>

#include "standalone/import/texture_image.h"
#include "standalone/import/texture_path.h"

namespace fs = std::filesystem;

namespace standalone {
namespace {

// Finds and decodes the images a scene names, decoding each file once per scene load. A
// SceneTextures object registers itself here for its lifetime, and the free functions at the end
// route through it, so importers need no extra parameter. Without one they try a single folder and
// decode on every call. The confinement check sits in Find, so a path goes through Find before
// Load. The pointer is per thread: a load on another thread does not see it.
thread_local SceneTextures* current = nullptr;

// The canonical form of an existing path (symbolic links and ".." resolved), or the path
// made absolute when that fails.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (!ec) return c;
  // Works on the text alone, so ".." is folded without following links.
  c = fs::absolute(p, ec).lexically_normal();
  return ec ? p : c;
}

// Whether `file` lies below `root` (both canonical).
bool IsBelow(const fs::path& file, const fs::path& root) {
  // Compares whole path components, so /a/bc does not count as below /a/b, which a string prefix
  // test would accept.
  auto f = file.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    if (r->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *r) return false;
  }
  return true;
}

std::shared_ptr<MemoryBitmap> Share(MemoryBitmap* bitmap) {
  if (!bitmap) return nullptr;
  // The shared pointer takes ownership and must release through DeleteThis, not plain delete.
  return std::shared_ptr<MemoryBitmap>(bitmap, [](MemoryBitmap* b) { b->DeleteThis(); });
}

}  // namespace

// If another object is already registered on this thread, it stays in charge, and this one's
// search settings are not used by the free functions.
SceneTextures::SceneTextures(const std::string& sceneFile, TextureSearch search) : search_(std::move(search)) {
  if (current) return;
  current = this;
  current_ = true;
  fs::path folder = fs::path(sceneFile).parent_path();
  // A bare file name has an empty parent path, which stands for the working directory.
  roots_.push_back(Canonical(folder.empty() ? fs::path(".") : folder));
  for (const std::string& f : search_.folders) roots_.push_back(Canonical(f));
}

SceneTextures::~SceneTextures() {
  // Only the object that registered may clear the pointer; a nested one must leave the outer in
  // place.
  if (current_) current = nullptr;
}

SceneTextures* SceneTextures::Current() { return current; }

bool SceneTextures::Allowed(const fs::path& file) const {
  if (!search_.confine) return true;
  // Resolving links first means a link inside a root is judged by its target.
  const fs::path c = Canonical(file);
  for (const fs::path& root : roots_)
    if (IsBelow(c, root)) return true;
  return false;
}

// The scene-side folder is tried first, then the extra folders in order. A refused candidate does
// not end the search, but if nothing else is accepted, the refusal is reported instead of "not
// found".
fs::path SceneTextures::Find(const std::string& named, const fs::path& folder, std::string* why) const {
  bool refused = false;
  auto take = [&](const fs::path& found) {
    if (found.empty()) return false;
    if (Allowed(found)) return true;
    refused = true;
    return false;
  };
  fs::path found = ResolveTexturePath(named, folder);
  if (take(found)) return found;
  for (const std::string& f : search_.folders) {
    found = ResolveTexturePath(named, f);
    if (take(found)) return found;
  }
  if (why)
    *why = refused ? "is outside the scene's folder and the texture folders (--confine)" : "not found";
  return {};
}

std::shared_ptr<MemoryBitmap> SceneTextures::Load(const std::string& path, std::string* error) {
  const std::string key = Canonical(path).string();
  auto it = images_.find(key);
  if (it == images_.end()) {
    Entry entry;
    ++decodes_;
    // Failures are cached too: later requests get the stored error without another decoding
    // attempt.
    entry.bitmap = Share(LoadTextureImage(path, &entry.error));
    it = images_.emplace(key, std::move(entry)).first;
  }
  if (!it->second.bitmap && error) *error = it->second.error;
  return it->second.bitmap;
}

fs::path FindTextureImage(const std::string& named, const fs::path& folder, std::string* why) {
  if (current) return current->Find(named, folder, why);
  fs::path found = ResolveTexturePath(named, folder);
  if (found.empty() && why) *why = "not found";
  return found;
}

std::shared_ptr<MemoryBitmap> LoadSharedTextureImage(const std::string& path, std::string* error) {
  if (current) return current->Load(path, error);
  return Share(LoadTextureImage(path, error));
}

}  // namespace standalone
