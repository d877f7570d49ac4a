// The command line's options for the plug-in's Extras page (extras_option_table.h), and
// setting its controls from them as a user would (clicking boxes, dragging spinners), after
// the main page's options.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "host/win.h"

namespace CLI {
class App;
}

namespace standalone {

class Core;
class SceneNode;

struct ExtrasOptions {
  std::map<std::string, int> given;  // each Extras option given: its flag (no dashes) and its value
  bool asWritten = false;            // every control at the plug-in's default, whatever the scene
  // Whether the loaded module offers the Extras page; without it the command line's own
  // defaults are left aside (the render is the plug-in's as written).
  bool pageOffered = true;

  std::optional<int> Given(const std::string& flag) const {
    auto it = given.find(flag);
    return it == given.end() ? std::nullopt : std::optional<int>(it->second);
  }
};

// Registers every option of the Extras table on `render`, in a help group of its own that
// says they need the Extras page. Values out of range are refused while parsing, naming the
// limits.
void AddExtrasOptions(CLI::App* render, ExtrasOptions& options);

// The loaded module's Extras page, null when it offers none.
HWND FindExtrasPage(Core& core);

// "--padding and --fill": the Extras options given (not --as-written, which a module without
// the page already is); "" when none.
std::string GivenExtrasFlags(const ExtrasOptions& options);

// Sets the Extras page's controls: first the command line's defaults (Bake mirrored faces on;
// sub-materials by material ID unless the node's material is a projection rig), or with
// --as-written the plug-in's own defaults, then every option given. Without the page, true
// when no option needs it. Answers false with a reason when a control cannot be set (a
// module without the Extras page, a value beyond a spinner's limits).
bool ApplyExtrasOptions(Core& core, SceneNode* node, const ExtrasOptions& options, std::string* error);

// Whether the render gives a multi/sub-object material's faces the sub-material of their
// material ID (rather than projections by face normal): the option given, else the command
// line's default for this material (by normal for a projection rig), else the plug-in's.
bool SubMaterialsByMatId(const ExtrasOptions& options, bool projectionRig);

// Ticks the Extras page's "Lines at the image edge: clip" box: UDIM tiles draw in clip mode,
// so nothing of a neighbour's lines wraps in at the image edge. False when no page has it.
bool TickClipLines(Core& core);

}  // namespace standalone
