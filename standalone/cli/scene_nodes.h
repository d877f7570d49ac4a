// Finding the nodes to draw in a loaded scene, and merging several into one, for the
// command line.
#pragma once

#include <string>
#include <vector>

#include "standalone/runtime/scene.h"

namespace standalone {

// Whether a node holds a geometric object (the kind the plug-in can draw).
bool IsGeometric(const SceneNode& node);

// Every geometric node below root, depth first.
std::vector<SceneNode*> GeometricNodes(SceneNode& root);

// The only geometric node below root; null with a reason naming the candidates when there
// is none or more than one.
SceneNode* ChooseOnlyGeometricNode(SceneNode& root, std::string* error);

// How many nodes below root have this name (file formats do not make names unique).
int CountNodesNamed(SceneNode& root, const std::string& name);

// Every node name below root, comma separated, for error messages.
std::string ListNodeNames(SceneNode& root);

// Adds under root a new geometric node `name` whose mesh is the union of the nodes' meshes,
// so that one pick draws them all in one layout:
// - vertices in world space (each node's world transform applied; the new node's own
//   transform is the identity); face normals built in, each the node's own face normal
//   turned by its world transform, so that the bake scores every face as in the node's own
//   bake, under a mirroring transform too (normals built again from the world vertices
//   would point the other way there). The nodes' meshes get their normals built;
// - faces keep their edge visibility, smoothing groups and material IDs; map channels are
//   those any node has, with one map face per face (faces of a node without the channel
//   point at one extra map vertex at 0, 0, 0); vertex selections are kept;
// - one material when every node has the same one; otherwise a multi/sub-object material
//   whose slots are the nodes' materials in order (a multi/sub-object material contributes
//   its slots), each face's material ID moved to its material's first slot plus its ID
//   modulo the slot count of its node's material.
// nodes must be geometric and distinct. The new node borrows the materials: it must not
// outlive the nodes. Answers the new node.
SceneNode* MergeNodes(SceneNode& root, const std::vector<SceneNode*>& nodes, const std::string& name);

}  // namespace standalone
