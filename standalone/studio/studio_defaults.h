// "Defaults for real models": what `maploom render` sets by default and the plug-in as
// written does not, for the node picked (or the scene's only geometric node). Bake
// mirrored faces on; Sub-materials by Mat ID on for a node whose faces carry several
// materials (off for a projection material); Texture Map Triangles off for a node without a
// texture image; Overlay Wireframe on for a node whose texture image is missing.
#pragma once

#include <string>
#include <vector>

#include "standalone/runtime/core.h"

namespace standalone {

struct DefaultSetting {
  int page = 0;  // the rollup page's index, as the page numbers them
  int id = 0;    // the check box
  std::string label;
  bool on = false;
};

// The settings for `node` (null: the scene's only geometric node, if it has one). Boxes
// that no page has (an older module) are left out.
std::vector<DefaultSetting> RealModelDefaults(Core& core, SceneNode* node);

// Clicks the box when it is not as the setting wants; `changed` says whether it was
// clicked. False with a reason when the box is disabled.
bool ApplyDefault(Core& core, const DefaultSetting& setting, bool* changed, std::string* error);

}  // namespace standalone
