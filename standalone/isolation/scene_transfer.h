// The result of a scene load as flat bytes, so that a child process can hand it to its
// parent: whether it worked and its message, the import report, and the scene below the
// root — nodes with names and transforms, objects, meshes with every map channel and the
// vertex selection, materials and textures (shared ones stay shared), images with their
// pixels and crop values.
#pragma once

#include <cstddef>
#include <string>

#include "standalone/import/import_report.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// Writes the load result to file descriptor fd (from its current position); false when a
// write fails. Arrays are written whole, not copied first.
bool WriteLoadResult(int fd, bool ok, const std::string& error, const ImportReport& report, SceneNode& root);

// Rebuilds a load result from `size` bytes at `data` (as WriteLoadResult wrote them): the
// scene's nodes are added under root, the report's warnings and counts added to *report.
// - Every size and reference is checked against the bytes; a damaged or truncated result
//   answers false with *problem set, and root is left unchanged.
// - *ok and *error receive the load's own outcome when the result could be read.
bool ReadLoadResult(const void* data, std::size_t size, SceneNode& root, ImportReport* report, bool* ok,
                    std::string* error, std::string* problem);

}  // namespace standalone
