// What the texture pass will leave undrawn, told once per cause: each missing image with
// every sub-material that uses it and the faces they leave empty; sub-materials with no
// texture image, and material names the model's library does not define, with their faces.
#pragma once

#include <string>

#include "standalone/cli/render_checks.h"

namespace standalone {

// Adds to checks->warnings one line for each cause of faces left undrawn by the node's
// material (a geometric node; `label` names it), and sets checks->missingTexture when an
// image is missing.
void CheckTextures(SceneNode& node, const std::string& label, const RenderOptions& options, LayoutChecks* checks);

// Sub-material numbers as people read them: "2", "1, 3", "1, 3, 6-9".
std::string SlotList(const std::vector<std::size_t>& slots);

}  // namespace standalone
