// Sets the plug-in panel's controls from the command line's options by doing what a user
// would: clicking check boxes whose state differs, dragging spinners, picking colours. The
// plug-in reacts through its own panel procedure, exactly as to a person at the panel.
#pragma once

#include <string>

#include "host/win.h"
#include "standalone/cli/render_options.h"

namespace standalone {

// Answers false with a reason when a control the options need cannot be operated (for
// instance Spline Blending while Texture Map Triangles is off).
bool ApplyPanelOptions(HWND panel, const RenderOptions& options, std::string* error);

}  // namespace standalone
