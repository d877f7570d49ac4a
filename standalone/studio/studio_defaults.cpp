// The command line's defaults for real models, set on the studio's panel as clicks.
#include "standalone/studio/studio_defaults.h"

#include "extras/extras_controls.h"
#include "panel/panel_controls.h"
#include "standalone/cli/render_checks.h"
#include "standalone/runtime/window.h"
#include "standalone/studio/panel_model.h"

namespace standalone {
namespace {

SceneNode* OnlyGeometricNode(SceneNode& root) {
  SceneNode* found = nullptr;
  int count = 0;
  std::vector<SceneNode*> stack{&root};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    for (int i = 0; i < n->childCount(); ++i) stack.push_back(n->child(i));
    if (n != &root && dynamic_cast<GeomObject*>(n->object()) && ++count == 1) found = n;
  }
  return count == 1 ? found : nullptr;
}

// A missing texture image on the node's material or any of its sub-materials.
bool MissingTexture(SceneNode& node) {
  auto missing = [](Material* m) {
    auto* bitmap = dynamic_cast<BitmapTexture*>(m ? m->GetSubTexmap(1) : nullptr);
    return bitmap && !bitmap->bitmap();
  };
  if (missing(node.material())) return true;
  if (auto* multi = dynamic_cast<MultiMaterial*>(node.material()))
    for (const std::shared_ptr<Material>& slot : multi->slots)
      if (missing(slot.get())) return true;
  return false;
}

}  // namespace

std::vector<DefaultSetting> RealModelDefaults(Core& core, SceneNode* node) {
  if (!node) node = OnlyGeometricNode(core.root());
  if (node && !dynamic_cast<GeomObject*>(node->object())) node = nullptr;
  struct Want {
    int id;
    const char* label;
    bool on;
    bool applies;
  };
  auto* multi = node ? dynamic_cast<MultiMaterial*>(node->material()) : nullptr;
  const Want wants[] = {
      {kBakeMirroredBox, "Bake mirrored faces", true, true},
      {kSubMaterialsByMatIdBox, "Sub-materials by Mat ID", multi && !multi->projection, node != nullptr},
      {kTextureMapTrianglesBox, "Texture Map Triangles", false, node && !HasBitmapTexture(node->material())},
      {kOverlayWireframeBox, "Overlay Wireframe", true, node && MissingTexture(*node)},
  };
  std::vector<DefaultSetting> out;
  for (const Want& w : wants) {
    if (!w.applies) continue;
    if (const std::optional<int> page = PageOfControl(core, w.id))
      out.push_back({*page, w.id, w.label, w.on});
  }
  return out;
}

bool ApplyDefault(Core& core, const DefaultSetting& s, bool* changed, std::string* error) {
  *changed = false;
  HWND dialog = PageWindow(core, s.page);
  HWND__* box = dialog ? FindControl(dialog, s.id) : nullptr;
  if (!box || box->checked == s.on) return true;
  if (!ApplyPanelAction(core, s.page, s.id, "click", 0, error)) return false;
  *changed = true;
  return true;
}

}  // namespace standalone
