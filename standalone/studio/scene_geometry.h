// The scene as the page's viewport draws it: every node below the root with its world-space
// wireframe (the mesh's visible edges, each once) or, for nodes without a mesh, its
// position.
#pragma once

#include <nlohmann/json.hpp>

#include "standalone/runtime/scene.h"

namespace standalone {

// { "nodes": [ { "name", "geometric", "position": [x,y,z], "vertices": [x,y,z, ...],
//   "edges": [a,b, ...] }, ... ], "bounds": [minx,miny,minz, maxx,maxy,maxz],
//   "reduced": bool }
// Coordinates are world space at time t. At most `maxEdges` edges are sent for the whole
// scene; past that each mesh keeps an even share of its faces and "reduced" is true.
nlohmann::json SceneGeometryJson(SceneNode& root, TimeValue t, std::size_t maxEdges = 400000);

}  // namespace standalone
