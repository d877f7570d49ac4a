// The command line's defaults for real models, set on the studio's panel through the
// command line's own panel driver, and what they changed.
#include "standalone/studio/studio_defaults.h"

#include "panel/panel_controls.h"
#include "standalone/cli/extras_options.h"
#include "standalone/cli/panel_driver.h"
#include "standalone/cli/render_checks.h"
#include "standalone/runtime/window.h"
#include "standalone/studio/panel_model.h"
#include "standalone/studio/studio_warnings.h"

namespace standalone {
namespace {

// Works out the options a command-line render would choose for one node, pushes them into the
// panel's controls, and reads those controls back so a caller can report what moved. The order
// matters: the node is settled first, the cameras adjust the options next, the node's own defaults
// follow, and only then are controls touched. ControlValues has to be taken before that run,
// because ChangedControls compares its list with the controls' current state.
SceneNode* OnlyGeometricNode(SceneNode& root) {
  SceneNode* found = nullptr;
  int count = 0;
  std::vector<SceneNode*> stack{&root};
  while (!stack.empty()) {
    SceneNode* n = stack.back();
    stack.pop_back();
    for (int i = 0; i < n->childCount(); ++i) stack.push_back(n->child(i));
    // Counting goes on past the first match, so two geometric nodes give null instead of an
    // arbitrary one; the root itself is not counted.
    if (n != &root && dynamic_cast<GeomObject*>(n->object()) && ++count == 1) found = n;
  }
  return count == 1 ? found : nullptr;
}

}  // namespace

bool ApplyRealModelDefaults(Core& core, SceneNode* node, StudioCameras* cameras, std::string* error) {
  if (!node) node = OnlyGeometricNode(core.root());
  if (node && !dynamic_cast<GeomObject*>(node->object())) node = nullptr;
  // What the command line chooses when given nothing, as it chooses it before a render.
  RenderOptions options;
  // Runs first so that the has_value tests below leave alone whatever the cameras have set.
  if (cameras) cameras->AdjustOptions(options);
  if (node) {
    if (!options.textureMapTriangles.has_value() && !HasBitmapTexture(node->material())) options.textureMapTriangles = false;
    ApplyTemplateDefaults(*node, &options);
  } else {
    options.width = options.height = kTemplateSide;
    if (!options.overlayWireframe.has_value() && BoxTicked(core, kTextureMapTrianglesBox).value_or(false))
      options.overlayWireframe = true;
  }
  HWND panel = PageWindow(core, 0);
  if (!panel) {
    *error = "the panel has no page";
    return false;
  }
  // The steps run left to right and stop at the first failure; controls set by an earlier step
  // stay set.
  if (!ApplyPanelOptions(panel, options, error) || !ApplyExtrasOptions(core, node, options.extras, error) ||
      (cameras && !cameras->TickProjection(core, error))) {
    *error = InPageTerms(*error);
    return false;
  }
  return true;
}

std::vector<ControlValue> ControlValues(Core& core) {
  std::vector<ControlValue> out;
  for (int page = 0;; ++page) {
    HWND dialog = PageWindow(core, page);
    if (!dialog) return out;
    for (const auto& c : dialog->children) {
      if (c->control == ControlKind::CheckBox) out.push_back({page, c->id, false, c->checked ? 1 : 0});
      if (c->control == ControlKind::SpinnerControl) out.push_back({page, c->id, true, c->value});
    }
  }
}

nlohmann::json ChangedControls(Core& core, const std::vector<ControlValue>& before) {
  nlohmann::json changed = nlohmann::json::array();
  for (const ControlValue& now : ControlValues(core)) {
    // A control with no entry in the earlier list stays "not same" and is reported too.
    bool same = false;
    for (const ControlValue& was : before)
      if (was.page == now.page && was.id == now.id) same = was.value == now.value;
    if (same) continue;
    changed.push_back({{"page", now.page},
                       {"id", now.id},
                       {"label", ActionText(core, now.page, now.id, "click", 0)},
                       {"value", now.spinner ? nlohmann::json(now.value) : nlohmann::json(now.value != 0)}});
  }
  return changed;
}

}  // namespace standalone
