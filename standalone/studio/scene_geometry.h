// The scene as the page's viewport draws it: every node below the root with, for meshes,
// its world-space wireframe (the mesh's visible edges, each once), compactly: a JSON index
// of the nodes and one binary block of quantised vertices and edge indices, built once per
// load so that each request only sends bytes already made. The format is in
// docs/studio-state.md ("The scene for the views").
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "standalone/runtime/scene.h"

namespace standalone {

struct SceneGeometry {
  // { "version": 2, "nodes": [ { "name", "geometric", "position", "vertexCount",
  //   "vertexOffset", "edgeCount", "edgeOffset" } ], "bounds", "allBounds", "quantBounds",
  //   "reduced", "binaryBytes" }
  nlohmann::json index;
  // Per geometric node: vertexCount x (uint16 x, y, z) quantised in quantBounds, padded to
  // 4 bytes, then edgeCount x (uint32 a, b) into the node's own vertices; little-endian.
  std::string binary;
};

// Coordinates are world space at time t. At most `maxEdges` edges are kept for the whole
// scene; past that each mesh keeps an even share of its faces, only the vertices those use,
// and "reduced" is true. "bounds" covers the geometric nodes only (every node when there is
// none), "allBounds" every node.
SceneGeometry BuildSceneGeometry(SceneNode& root, TimeValue t, std::size_t maxEdges = 400000);

// The node at `index` in the order "nodes" lists them (depth first below the root), or null.
SceneNode* NthSceneNode(SceneNode& root, std::size_t index);

}  // namespace standalone
