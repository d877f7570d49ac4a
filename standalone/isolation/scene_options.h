// What every command that loads a scene is told about loading it: where texture images are
// looked for, whether reading is confined to those folders, the import child's limits, and
// the plug-in module. One set, shared by `render`, `info` and `studio`.
#pragma once

#include <string>
#include <vector>

#include "standalone/import/texture_cache.h"
#include "standalone/isolation/import_limits.h"
#include "standalone/runtime/module_path.h"

namespace standalone {

struct SceneOptions {
  std::vector<std::string> textureDirs;  // --texture-dir, in order
  bool confine = false;                  // --confine
  ImportLimits importLimits;             // --import-memory, --import-timeout (0: defaults)
  std::string modulePath;                // --module; empty: the module beside maploom or installed

  TextureSearch textures() const { return TextureSearch{textureDirs, confine}; }
  std::string module() const { return modulePath.empty() ? DefaultModulePath() : modulePath; }
};

}  // namespace standalone
