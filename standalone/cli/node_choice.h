// The node a render picks: the one the options name (--node, --all-nodes, or the only
// geometric node), or the chosen nodes merged into a new one.
#pragma once

#include <functional>
#include <string>

#include "standalone/cli/render_options.h"
#include "standalone/runtime/scene.h"

namespace standalone {

struct NodeToPick {
  SceneNode* node = nullptr;
  std::string name;  // as the user knows it: merged nodes joined by '+', many as "First+3more"
};

// Chooses the node to pick under root for options (whose scenePath names the scene in
// messages). Nodes without the layout channel are left out of a merge, and a name several
// nodes share takes the first of them: `warn` says each. False with *error when no node can
// be chosen.
bool ChooseNodeToPick(SceneNode& root, const RenderOptions& options, NodeToPick* chosen, std::string* error,
                      const std::function<void(const std::string&)>& warn);

}  // namespace standalone
