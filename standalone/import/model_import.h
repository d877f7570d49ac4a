// Model files of every format Assimp reads (OBJ with MTL, FBX, 3DS, glTF/GLB, DAE, PLY,
// ...) into the standalone scene graph.
#pragma once

#include <string>

#include "standalone/import/import_report.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// Which reader takes OBJ files: the fast one (which hands what it does not read to Assimp),
// or Assimp always. Other formats always go through Assimp.
enum class ObjReader { Fast, Assimp };

// Adds the model file's node hierarchy under `parent`: the file's root node stands for
// `parent` itself (its transform is folded into its children; when it has meshes of its
// own they become a node named after it, or after the file). Each node keeps its name and
// transform; a node with meshes becomes one geometric node whose meshes are merged (per-face
// material IDs; a multi/sub-object material when it has several materials); cameras,
// lights and empty nodes become non-geometric objects.
// - report must not be null; warnings (missing images, UV sets) go there.
// - Answers false with a message naming the file when it cannot be read; nothing is added
//   under parent then.
bool ImportModelNodes(const std::string& path, SceneNode& parent, ImportReport* report, std::string* error,
                      ObjReader reader = ObjReader::Fast);

// Gives `node` one geometric object holding every mesh of the model file merged (each placed
// by its node's transform relative to the file's root, the root's own transform included),
// and the material that goes with it. Cameras, lights and empty nodes are left out.
// Same obligations and failures as ImportModelNodes; the node is unchanged on failure.
bool ImportModelMerged(const std::string& path, SceneNode& node, ImportReport* report, std::string* error,
                       ObjReader reader = ObjReader::Fast);

}  // namespace standalone
