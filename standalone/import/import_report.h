// What an import noticed besides errors: warnings for the user (each missing texture once)
// and counts of what was read.
#pragma once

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
    return true;
  }
  void Warn(const std::string& message) { warnings.push_back(message); }

 private:
  std::set<std::string> warnedKeys_;
};

}  // namespace standalone
