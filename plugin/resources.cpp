// The string table and dialog template 103 (the utility panel), served together with those of
// the module's extension (plugin/module_extension.h). Controls are listed in template order, which is also the tab order; positions and
// sizes are dialog units.
#include "plugin/resources.h"

#include <iterator>
#include <vector>

#include "panel/panel_controls.h"
#include "plugin/module_extension.h"

namespace {

// LoadResourceString looks strings up by these ids; IDS_CLASS_NAME supplies both the class name
// shown to the host and the title of the rollup page.
const StringResource kStrings[] = {
    {IDS_CLASS_NAME, "Maploom"},
};

using K = ControlKind;
// The panel code finds its controls through GetDlgItem by these ids, so a row with the wrong id
// leaves its control unreachable; -1 marks labels and frames that no code looks up. Moving a row
// changes the tab order. The Width spinner starts at 76, inside its edit field, which ends at 52 +
// 28 = 80.
const DialogControl kPanelControls[] = {
    {K::CustButton, kPickObjectButton, "Pick Object", 18, 327, 66, 13},
    {K::CustEdit, kWidthEdit, "", 52, 17, 28, 10},
    {K::SpinnerControl, kWidthSpinner, "", 76, 17, 10, 10},
    {K::RightText, -1, "Width :", 16, 17, 34, 11},
    {K::RightText, -1, "Height :", 16, 30, 34, 11},
    {K::CustEdit, kHeightEdit, "", 52, 30, 28, 10},
    {K::SpinnerControl, kHeightSpinner, "", 76, 30, 10, 10},
    {K::RightText, -1, "Mat ID :", 8, 100, 33, 11},
    {K::CustEdit, kMatIdEdit, "", 43, 100, 28, 10},
    {K::SpinnerControl, kMatIdSpinner, "", 67, 100, 10, 10},
    {K::CheckBox, kUseMatIdBox, "Use Mat ID", 15, 117, 71, 10},
    {K::CheckBox, kDrawAllEdgesBox, "Draw all edges", 15, 150, 71, 10},
    {K::CustButton, kSaveImageButton, "Save Image", 18, 306, 66, 13},
    {K::ColorSwatch, kBackgroundSwatch, "", 70, 202, 28, 16},
    {K::RightText, -1, "Background color", 10, 204, 59, 11},
    {K::ColorSwatch, kLineSwatch, "", 70, 222, 28, 16},
    {K::RightText, -1, "Line color", 8, 225, 59, 11},
    {K::ColorSwatch, kTickSwatch, "", 70, 242, 28, 16},
    {K::RightText, -1, "Tick color", 8, 244, 59, 11},
    {K::CheckBox, kMarkOpenEdgesBox, "Mark open edges", 15, 161, 71, 10},
    {K::ColorSwatch, kOpenEdgeSwatch, "", 70, 262, 28, 16},
    {K::RightText, -1, "Open edge color", 8, 265, 59, 11},
    {K::GroupBox, -1, "Channel:", 5, 51, 98, 26},
    {K::CustEdit, kChannelEdit, "", 68, 61, 22, 10},
    {K::SpinnerControl, kChannelSpinner, "", 91, 61, 7, 10},
    {K::GroupBox, -1, "Map Dimensions:", 6, 5, 98, 42},
    {K::GroupBox, -1, "Display Option:", 4, 86, 99, 202},
    {K::GroupBox, -1, "Output Options:", 3, 292, 99, 55},
    {K::GroupBox, -1, "About:", 3, 352, 99, 101},
    {K::CenterText, -1, "Maploom\nUV Layout Utility", 9, 363, 87, 19},
    {K::CenterText, -1, "Version 0.1 (c) Maploom", 9, 383, 87, 8},
    {K::CenterText, -1, "Seams blended by the\nBurt-Adelson spline", 9, 417, 87, 17},
    {K::RightText, -1, "Map Channel:", 11, 61, 52, 10},
    {K::CustButton, kHelpButton, "Help", 19, 436, 66, 13},
    {K::CheckBox, kUseTickMarksBox, "Use Tick Marks", 15, 172, 66, 10},
    {K::CheckBox, kTextureMapTrianglesBox, "Texture Map Triangles", 15, 128, 87, 10},
    {K::CheckBox, kOverlayWireframeBox, "Overlay Wireframe", 15, 139, 74, 10},
    {K::CenterText, -1, "Written by\nthe Maploom developers", 9, 393, 87, 17},
    {K::CheckBox, kSplineBlendingBox, "Spline Blending", 15, 183, 65, 10},
};

// The control count comes from the array itself, so a new row above needs no second edit here. The
// page must stay tall enough for its lowest frame, which ends at 352 + 101 = 453 of 464 units.
const DialogTemplate kDialogs[] = {
    {IDD_PANEL, 109, 464, "MS Sans Serif", 8, kPanelControls, static_cast<int>(std::size(kPanelControls))},
};

// The module's own table followed by its extension's, built on the first call.
struct CombinedResources {
  // Only the rows are copied: the texts and control arrays they point to stay with the original
  // tables, which must live as long as this object.
  std::vector<StringResource> strings;
  std::vector<DialogTemplate> dialogs;
  // Holds raw pointers into the two vectors, so a copy of this struct would still point into the
  // original's storage.
  ModuleResources table{};

  CombinedResources() {
    strings.assign(std::begin(kStrings), std::end(kStrings));
    dialogs.assign(std::begin(kDialogs), std::end(kDialogs));
    // With no extension the table keeps just the module's own rows, one string and one dialog.
    if (const UtilityExtension* extension = ModuleExtension()) {
      const ModuleResources& more = extension->Resources();
      strings.insert(strings.end(), more.strings, more.strings + more.stringCount);
      dialogs.insert(dialogs.end(), more.dialogs, more.dialogs + more.dialogCount);
    }
    // Filled last, because an insert may reallocate a vector and leave an earlier data() pointer
    // dangling.
    table = {strings.data(), static_cast<int>(strings.size()), dialogs.data(), static_cast<int>(dialogs.size())};
  }
};

}  // namespace

const ModuleResources& TheModuleResources() {
  // A local static is initialised once, even with concurrent first calls. The extension's
  // Resources() must not call back into this function, since re-entering the initialisation is
  // undefined behaviour.
  static const CombinedResources resources;
  return resources.table;
}
