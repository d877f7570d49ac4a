// Finding the node to draw in a loaded scene, for the command line.
#pragma once

#include <string>

#include "standalone/runtime/scene.h"

namespace standalone {

// Whether a node holds a geometric object (the kind the plug-in can draw).
bool IsGeometric(const SceneNode& node);

// The name of the only geometric node below root; false with a reason naming the
// candidates when there is none or more than one.
bool ChooseOnlyGeometricNode(SceneNode& root, std::string* name, std::string* error);

// Every node name below root, comma separated, for error messages.
std::string ListNodeNames(SceneNode& root);

}  // namespace standalone
