// Choosing the node to draw: the only geometric one, or a list of candidates for the user.
#include "standalone/cli/scene_nodes.h"

#include <functional>
#include <vector>

namespace standalone {
namespace {

void Walk(SceneNode& node, const std::function<void(SceneNode&, int)>& visit, int depth = 0) {
  for (int i = 0; i < node.childCount(); ++i) {
    visit(*node.child(i), depth);
    Walk(*node.child(i), visit, depth + 1);
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

bool IsGeometric(const SceneNode& node) {
  return node.object() && node.object()->SuperClassID() == GEOMOBJECT_CLASS_ID;
}

bool ChooseOnlyGeometricNode(SceneNode& root, std::string* name, std::string* error) {
  std::vector<std::string> candidates;
  Walk(root, [&](SceneNode& n, int) {
    if (IsGeometric(n)) candidates.push_back(n.name());
  });
  if (candidates.size() == 1) {
    *name = candidates[0];
    return true;
  }
  if (candidates.empty()) {
    *error = "the scene has no geometric node to draw";
    return false;
  }
  std::string list;
  for (const std::string& c : candidates) list += (list.empty() ? "" : ", ") + Quoted(c);
  *error = "the scene has " + std::to_string(candidates.size()) + " geometric nodes; choose one with --node: " + list;
  return false;
}

std::string ListNodeNames(SceneNode& root) {
  std::string list;
  Walk(root, [&](SceneNode& n, int) { list += (list.empty() ? "" : ", ") + Quoted(n.name()); });
  return list.empty() ? "(none)" : list;
}

}  // namespace standalone
