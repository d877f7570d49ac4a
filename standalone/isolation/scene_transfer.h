// The result of a scene load as flat bytes, so that a child process can hand it to its
// parent: whether it worked and its message, the import report, and the scene below the
// root — nodes with names and transforms, objects, meshes with every map channel and the
// vertex selection, materials and textures (shared ones stay shared), images with their
// pixels and crop values.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "standalone/import/import_report.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// Where a reader may find the large arrays a result leaves in place: in the memory of the
// process that wrote it (pid `process`, 0: nowhere; its arrays must then be in the bytes),
// at most `maxBytes` of them in all.
struct ArraySource {
  pid_t process = 0;
  std::uint64_t maxBytes = 0;
};

// Writes the load result to file descriptor fd (from its current position); false when a
// write fails. With leaveArraysInPlace the large arrays (positions, faces, map channels,
// image pixels) are not written: the result says where they are in this process, which must
// then keep them, unchanged, until the reader has read them.
bool WriteLoadResult(int fd, bool ok, const std::string& error, const ImportReport& report, SceneNode& root,
                     bool leaveArraysInPlace = false);

// Rebuilds a load result from `size` bytes at `data` (as WriteLoadResult wrote them): the
// scene's nodes are added under root, the report's warnings and counts added to *report.
// - Arrays left in place are read from arrays.process (and only from there); each is checked
//   against arrays.maxBytes before anything is allocated for it.
// - Every size and reference is checked against the bytes; a damaged or truncated result
//   (or one whose arrays cannot be read) answers false with *problem set, and root is left
//   unchanged.
// - *ok and *error receive the load's own outcome when the result could be read.
bool ReadLoadResult(const void* data, std::size_t size, SceneNode& root, ImportReport* report, bool* ok,
                    std::string* error, std::string* problem, const ArraySource& arrays = {});

}  // namespace standalone
