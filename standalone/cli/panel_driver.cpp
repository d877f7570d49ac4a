// The command line's options as panel actions.
#include "standalone/cli/panel_driver.h"

#include "host/controls.h"
#include "panel/panel_controls.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// Turns the options that were given into clicks, spinner changes and colour picks on an open
// panel; an option left unset leaves its control alone. ApplyPanelOptions chains the helpers, and
// each box or spinner helper answers false with a reason in error when its control is missing or
// refuses the value. Boxes are read before they are clicked, because a click toggles rather than
// sets.
bool SetCheckBox(HWND panel, int id, const char* flag, std::optional<bool> wanted, std::string* error) {
  if (!wanted) return true;
  HWND__* box = FindControl(panel, id);
  if (!box) {
    *error = std::string("the panel has no control for ") + flag;
    return false;
  }
  // Tested before enabled, so asking a greyed box for the state it already shows succeeds.
  if (box->checked == *wanted) return true;
  if (!box->enabled) {
    *error = std::string(flag) + " cannot be changed here: " +
             (id == kUseMatIdBox ? "Use Mat ID is always on while texture map triangles are drawn"
                              : "it needs texture map triangles (--texture)");
    return false;
  }
  ClickControl(panel, id);
  return true;
}

bool SetSpinner(HWND panel, int id, const char* flag, std::optional<int> value, std::string* error) {
  if (!value) return true;
  HWND__* spinner = FindControl(panel, id);
  if (!spinner) {
    *error = std::string("the panel has no control for ") + flag;
    return false;
  }
  // The limits come from the live control and both ends are allowed: for a spinner from 1 to 99,
  // 99 passes and 100 is refused.
  if (*value < spinner->minimum || *value > spinner->maximum) {
    *error = std::string(flag) + " must lie between " + std::to_string(spinner->minimum) + " and " +
             std::to_string(spinner->maximum);
    return false;
  }
  if (spinner->value != *value) SpinnerChangedByUser(panel, id, *value);
  return true;
}

// Has no result, so a colour can never stop the chain in ApplyPanelOptions.
void SetSwatch(HWND panel, int id, std::optional<COLORREF> color) {
  if (color) SwatchChangedByUser(panel, id, *color);
}

}  // namespace

// The && chain runs left to right and stops at the first failure; changes made before it stay on
// the panel. The colours sit in a comma expression that ends in true, so they are set only once
// every box and spinner has succeeded.
bool ApplyPanelOptions(HWND panel, const RenderOptions& o, std::string* error) {
  // Texture Map Triangles first: it decides which of the other boxes can be clicked.
  return SetCheckBox(panel, kTextureMapTrianglesBox, "--texture", o.textureMapTriangles, error) &&
         SetCheckBox(panel, kUseMatIdBox, "--use-mat-id", o.useMatId, error) &&
         SetCheckBox(panel, kDrawAllEdgesBox, "--all-edges", o.drawAllEdges, error) &&
         SetCheckBox(panel, kMarkOpenEdgesBox, "--open-edges", o.markOpenEdges, error) &&
         SetCheckBox(panel, kUseTickMarksBox, "--ticks", o.tickMarks, error) &&
         SetCheckBox(panel, kOverlayWireframeBox, "--overlay-wireframe", o.overlayWireframe, error) &&
         SetCheckBox(panel, kSplineBlendingBox, "--spline", o.splineBlending, error) &&
         SetSpinner(panel, kWidthSpinner, "--width", o.width, error) &&
         SetSpinner(panel, kHeightSpinner, "--height", o.height, error) &&
         SetSpinner(panel, kMatIdSpinner, "--mat-id", o.matId, error) &&
         SetSpinner(panel, kChannelSpinner, "--channel", o.channel, error) &&
         (SetSwatch(panel, kBackgroundSwatch, o.background), SetSwatch(panel, kLineSwatch, o.lineColor),
          SetSwatch(panel, kTickSwatch, o.tickColor), SetSwatch(panel, kOpenEdgeSwatch, o.openEdgeColor), true);
}

}  // namespace standalone
