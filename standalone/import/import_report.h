// What an import noticed besides errors: warnings for the user (each missing texture once)
// and counts of what was read.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace standalone {

struct ImportReport {
  std::vector<std::string> warnings;
  int nodes = 0;            // nodes added under the root, at every depth
  int geometricNodes = 0;   // of those, nodes with a mesh
  long long faces = 0;      // triangles of all meshes added
  long long skippedPrimitives = 0;  // points and lines of model files, which have no faces
  int textures = 0;         // bitmap textures made
  int missingImages = 0;    // of those, textures left without an image

  // Adds `message` unless a warning with the same key was given before; answers whether
  // it was added.
  bool WarnOnce(const std::string& key, const std::string& message) {
    if (!warnedKeys_.insert(key).second) return false;
    warnings.push_back(message);
    keys_.resize(warnings.size());
    keys_.back() = key;
    return true;
  }
  void Warn(const std::string& message) { warnings.push_back(message); }

  // Takes back the warning `message` (given by WarnOnce or Warn), if it was given.
  void Forget(const std::string& message) {
    keys_.resize(warnings.size());
    for (std::size_t i = warnings.size(); i-- > 0;) {
      if (warnings[i] != message) continue;
      warnedKeys_.erase(keys_[i]);
      warnings.erase(warnings.begin() + static_cast<std::ptrdiff_t>(i));
      keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

  // Takes back the warnings about missing images (keys starting "image:") given since
  // `mark` (warnings.size() then): for a model whose material is replaced by one the scene
  // file gives, its own missing skin is no one's concern. Each image can be warned about
  // again later.
  void ForgetMissingImagesSince(std::size_t mark) {
    keys_.resize(warnings.size());
    for (std::size_t i = warnings.size(); i-- > mark;) {
      if (keys_[i].rfind("image:", 0) != 0) continue;
      warnedKeys_.erase(keys_[i]);
      warnings.erase(warnings.begin() + static_cast<std::ptrdiff_t>(i));
      keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }

 private:
  std::set<std::string> warnedKeys_;
  std::vector<std::string> keys_;  // the key of each warning given by WarnOnce ("" for Warn)
};

}  // namespace standalone
