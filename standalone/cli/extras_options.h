// The command line's options for the plug-in's Extras page, and setting its controls from
// them as a user would (clicking boxes, dragging spinners), after the main page's options.
#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace standalone {

class Core;
class SceneNode;

struct ExtrasOptions {
  std::optional<bool> bakeMirrored, transparentBackground, antialias, clipLines;
  std::optional<bool> subMaterialsByMatId;  // --sub-materials material-id | normal
  std::optional<int> padding, fillOpacity, lineWidth;
  std::optional<int> fill;  // --fill: 0 off, 1 material, 2 island, 3 check
  bool asWritten = false;   // every control at the plug-in's default, whatever the scene
};

// Registers --bake-mirrored, --sub-materials, --padding, --transparent-background, --fill,
// --fill-opacity, --line-width, --antialias, --clip-lines and --as-written on `render`.
// Values out of range are refused while parsing, naming the limits.
void AddExtrasOptions(CLI::App* render, ExtrasOptions& options);

// Sets the Extras page's controls: first the command line's defaults (Bake mirrored faces on;
// sub-materials by material ID unless the node's material is a projection rig), or with
// --as-written the plug-in's own defaults, then every option given. Answers false with a
// reason when a control cannot be set (a module without the Extras page, a value beyond a
// spinner's limits).
bool ApplyExtrasOptions(Core& core, SceneNode* node, const ExtrasOptions& options, std::string* error);

// Ticks the Extras page's "Lines at the image edge: clip" box: UDIM tiles draw in clip mode,
// so nothing of a neighbour's lines wraps in at the image edge. False when no page has it.
bool TickClipLines(Core& core);

}  // namespace standalone
