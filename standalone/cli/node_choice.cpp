// Choosing the node a render picks, and merging several into one.
#include "standalone/cli/node_choice.h"

#include <algorithm>

#include "standalone/cli/scene_nodes.h"

namespace standalone {
namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The nodes the options name: the only geometric one, every named one (the first of a name
// several nodes share, which `warn` says), or all.
bool ChooseNodes(SceneNode& root, const RenderOptions& options, std::vector<SceneNode*>* nodes, std::string* error,
                 const std::function<void(const std::string&)>& warn) {
  if (options.allNodes) {
    *nodes = GeometricNodes(root);
    if (nodes->empty()) *error = options.scenePath + ": the scene has no geometric node to draw";
    return !nodes->empty();
  }
  if (options.nodeNames.empty()) {
    SceneNode* only = ChooseOnlyGeometricNode(root, error);
    if (!only) {
      *error = options.scenePath + ": " + *error;
      return false;
    }
    nodes->push_back(only);
    return true;
  }
  for (const std::string& name : options.nodeNames) {
    SceneNode* node = root.FindByName(name);
    if (!node || node == &root) {
      *error = "no node " + Quoted(name) + " in " + options.scenePath + "; nodes: " + ListNodeNames(root);
      return false;
    }
    if (const int named = CountNodesNamed(root, name); named > 1)
      warn(std::to_string(named) + " nodes are named " + Quoted(name) +
           "; --node takes the first of them (--all-nodes takes every geometric node)");
    if (std::find(nodes->begin(), nodes->end(), node) == nodes->end()) nodes->push_back(node);
  }
  return true;
}

// A node without the layout channel has no place in a merged layout: left out, and said
// (unless no node has the channel, which the layout checks say).
void LeaveOutNodesWithoutChannel(std::vector<SceneNode*>* nodes, int channel,
                                 const std::function<void(const std::string&)>& warn) {
  std::vector<SceneNode*> withChannel;
  for (SceneNode* n : *nodes) {
    auto* g = IsGeometric(*n) ? static_cast<GeomObject*>(n->object()) : nullptr;
    if (!g || g->mesh().mapSupport(channel)) withChannel.push_back(n);
  }
  if (withChannel.empty() || withChannel.size() == nodes->size()) return;
  for (SceneNode* n : *nodes)
    if (std::find(withChannel.begin(), withChannel.end(), n) == withChannel.end())
      warn("node " + Quoted(n->name()) + " has no map channel " + std::to_string(channel) +
           " and is left out of the merged layout");
  *nodes = withChannel;
}

// Merged nodes are named by their names joined with '+', or for many by the first and a count.
std::string MergedName(const std::vector<SceneNode*>& nodes) {
  std::string name = nodes[0]->name();
  for (std::size_t i = 1; i < nodes.size(); ++i) name += "+" + nodes[i]->name();
  if (nodes.size() > 1 && (nodes.size() > 4 || name.size() > 64))
    name = nodes[0]->name() + "+" + std::to_string(nodes.size() - 1) + "more";
  return name;
}

}  // namespace

bool ChooseNodeToPick(SceneNode& root, const RenderOptions& options, NodeToPick* chosen, std::string* error,
                      const std::function<void(const std::string&)>& warn) {
  std::vector<SceneNode*> nodes;
  if (!ChooseNodes(root, options, &nodes, error, warn)) return false;
  if (nodes.size() > 1) LeaveOutNodesWithoutChannel(&nodes, options.channel.value_or(kPanelDefaults.channel), warn);
  chosen->name = MergedName(nodes);
  chosen->node = nodes[0];
  if (nodes.size() == 1) return true;
  for (SceneNode* n : nodes)
    if (!IsGeometric(*n)) {
      *error = "node " + Quoted(n->name()) + " cannot be merged: it is not a geometric object";
      return false;
    }
  std::string name = chosen->name;
  while (root.FindByName(name)) name += " (merged)";
  chosen->node = MergeNodes(root, nodes, name);
  return true;
}

}  // namespace standalone
