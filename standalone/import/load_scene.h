// The one entry point of scene import: a Maploom scene file (JSON) or any model file the
// importer reads, added under the scene root.
#pragma once

#include <string>

#include "standalone/import/import_report.h"
#include "standalone/import/texture_cache.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// Whether `path` names a Maploom scene file: extension ".json" (so also ".maploom.json"),
// letter case ignored.
bool IsSceneFilePath(const std::string& path);

// Adds the scene of the file at `path` under root: a scene file through LoadSceneFile, any
// other file as a model file through ImportModelNodes (one node per node of the file).
// - report may be null; when given, warnings and counts are added to it.
// - Answers false with a one-line message naming the file (and the element, when known)
//   on any failure; root is unchanged then. Never throws.
bool LoadScene(const std::string& path, SceneNode& root, ImportReport* report, std::string* error);

// The same, with texture images looked for and confined by `textures`. Each image file is
// decoded once for the whole load, however many textures name it.
bool LoadScene(const std::string& path, SceneNode& root, ImportReport* report, std::string* error,
               const TextureSearch& textures);

}  // namespace standalone
