// What the command line would warn about for the studio's render, said beside the image:
// the checks of the picked node under the panel's current settings (no layout channel, UVs
// without area, tick marks without a selection, missing texture images) and of the image
// (not one pixel drawn). The words are the command line's, with the page's controls named
// where the command line names its flags.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "standalone/runtime/core.h"

namespace standalone {

struct NodeWarnings {
  std::vector<std::string> warnings;
  std::vector<std::string> said;  // import warnings these lines include (missing images)
  std::string emptyCause;         // the likeliest reason should the image stay empty
};

// The checks of `node` as the panel's pages are set now.
// `textureDirs` are the studio's --texture-dir folders.
NodeWarnings CheckPickedNode(Core& core, SceneNode& node, const std::vector<std::string>& textureDirs);

// The command line's words for its flags, as the page's controls: "--ticks" becomes
// "Use Tick Marks", and so on.
std::string InPageTerms(const std::string& line);

bool EmptyImage(const BMM_Color_64* pixels, int width, int height);
std::string EmptyImageText(const std::string& emptyCause);

// The value of a control on whichever rollup page holds it: its check state, or a
// spinner's value. nullopt when no page has it.
std::optional<bool> BoxTicked(Core& core, int id);
std::optional<int> SpinnerValue(Core& core, int id);

}  // namespace standalone
