// "Defaults for real models": what `maploom render` sets before a render and the plug-in as
// written does not, set on both pages as the command line sets them, for the node picked (or
// the scene's only geometric node): the main page's (Texture Map Triangles off for a node
// without a texture image, Overlay Wireframe on while textures are drawn, Width and Height
// the size of the node's largest texture image, else 1024 x 1024) and the Extras page's
// (Bake mirrored faces, sub-materials by material ID for a model's per-face materials, and
// the other options whose command-line default differs from the plug-in's).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "standalone/runtime/core.h"
#include "standalone/studio/studio_cameras.h"

namespace standalone {

// Sets them; false with a reason when a control cannot be operated. With `cameras` that carry
// photos, what render does for them too: the texture pass on whatever the material, no
// wireframe over it, and "Project from cameras" ticked.
bool ApplyRealModelDefaults(Core& core, SceneNode* node, StudioCameras* cameras, std::string* error);

// The state of every check box and spinner of every page, to tell what changed.
struct ControlValue {
  int page = 0;
  int id = 0;
  bool spinner = false;
  int value = 0;  // a box: 1 ticked, 0 not; a spinner: its value
};
std::vector<ControlValue> ControlValues(Core& core);

// [{ "page", "id", "label", "value" }] of the controls whose value differs from `before`
// ("value": true/false for a box, the number for a spinner).
nlohmann::json ChangedControls(Core& core, const std::vector<ControlValue>& before);

}  // namespace standalone
