// The command line's options as panel actions.
#include "standalone/cli/panel_driver.h"

#include "host/controls.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

// Control numbers of the panel's dialog template.
constexpr int kUseMatId = 1015, kDrawAllEdges = 1016, kMarkOpenEdges = 1017, kUseTickMarks = 1018,
              kTextureMapTriangles = 1019, kOverlayWireframe = 1020, kSplineBlending = 1021;
constexpr int kWidthSpinner = 1048, kHeightSpinner = 1049, kMatIdSpinner = 1050, kChannelSpinner = 1395;
constexpr int kBackgroundSwatch = 1039, kLineSwatch = 1040, kTickSwatch = 1041, kOpenEdgeSwatch = 1042;

// An option that wasn't given succeeds without touching the panel. `flag` only serves the
// messages, and *error is written only when the result is false.
bool SetCheckBox(HWND panel, int id, const char* flag, std::optional<bool> wanted, std::string* error) {
  if (!wanted) return true;
  HWND__* box = FindControl(panel, id);
  if (!box) {
    *error = std::string("the panel has no control for ") + flag;
    return false;
  }
  // Tested before `enabled` on purpose: a greyed box that already has the wanted state is fine.
  // With textures drawn, --use-mat-id passes because the box is on, while switching it off fails
  // below.
  if (box->checked == *wanted) return true;
  if (!box->enabled) {
    *error = std::string(flag) + " cannot be changed here: " +
             (id == kUseMatId ? "Use Mat ID is always on while texture map triangles are drawn"
                              : "it needs texture map triangles (--texture)");
    return false;
  }
  // Reached only when the state differs, since a click on a box that is already right would turn
  // it over.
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
  // Both ends of the range are allowed. A value outside is refused rather than clamped, so the
  // image never gets a size or channel other than the one asked for.
  if (*value < spinner->minimum || *value > spinner->maximum) {
    *error = std::string(flag) + " must lie between " + std::to_string(spinner->minimum) + " and " +
             std::to_string(spinner->maximum);
    return false;
  }
  // An equal value sends no change to the panel.
  if (spinner->value != *value) SpinnerChangedByUser(panel, id, *value);
  return true;
}

// Has no way to fail, unlike the two setters above.
void SetSwatch(HWND panel, int id, std::optional<COLORREF> color) {
  if (color) SwatchChangedByUser(panel, id, *color);
}

}  // namespace

// The chain stops at the first option that fails, and *error describes that one; options before it
// stay applied. The swatches return nothing, so they are joined by commas that end in true, and
// they are set only once everything else has succeeded.
bool ApplyPanelOptions(HWND panel, const RenderOptions& o, std::string* error) {
  // Texture Map Triangles first: it decides which of the other boxes can be clicked.
  return SetCheckBox(panel, kTextureMapTriangles, "--texture", o.textureMapTriangles, error) &&
         SetCheckBox(panel, kUseMatId, "--use-mat-id", o.useMatId, error) &&
         SetCheckBox(panel, kDrawAllEdges, "--all-edges", o.drawAllEdges, error) &&
         SetCheckBox(panel, kMarkOpenEdges, "--open-edges", o.markOpenEdges, error) &&
         SetCheckBox(panel, kUseTickMarks, "--ticks", o.tickMarks, error) &&
         SetCheckBox(panel, kOverlayWireframe, "--overlay-wireframe", o.overlayWireframe, error) &&
         SetCheckBox(panel, kSplineBlending, "--spline", o.splineBlending, error) &&
         SetSpinner(panel, kWidthSpinner, "--width", o.width, error) &&
         SetSpinner(panel, kHeightSpinner, "--height", o.height, error) &&
         SetSpinner(panel, kMatIdSpinner, "--mat-id", o.matId, error) &&
         SetSpinner(panel, kChannelSpinner, "--channel", o.channel, error) &&
         (SetSwatch(panel, kBackgroundSwatch, o.background), SetSwatch(panel, kLineSwatch, o.lineColor),
          SetSwatch(panel, kTickSwatch, o.tickColor), SetSwatch(panel, kOpenEdgeSwatch, o.openEdgeColor), true);
}

}  // namespace standalone
