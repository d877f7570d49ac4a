// Maploom scene files (JSON): nodes with inline meshes or model-file references, explicit
// materials and textures, vertex selections and generated planar projection channels —
// what model files cannot say. The format is described in README.md.
#pragma once

#include <string>

#include "standalone/import/import_report.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// Reads the scene file at `path` and adds its nodes under root. Paths inside the file
// (models, images) are relative to the file's folder.
// - report must not be null; images that are missing or unreadable are warnings there.
// - Answers false with a message naming the file and the element ("scene.json:
//   nodes[0].mesh.faces[3].v[1]: vertex 9 out of range (8 vertices)") for malformed JSON,
//   wrong types, out-of-range values and unreadable model files; root is unchanged then.
bool LoadSceneFile(const std::string& path, SceneNode& root, ImportReport* report, std::string* error);

}  // namespace standalone
