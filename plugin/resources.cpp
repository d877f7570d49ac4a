// The string table, dialog template 103 (the utility panel) and template 104 (the Extras
// page). Controls are listed in template order, which is also the tab order; positions and
// sizes are dialog units.
#include "plugin/resources.h"

#include <iterator>

namespace {

// Constant tables for the module's dialogs and texts, tied together by the aggregate at the end,
// whose address HostModuleResources hands out. Each row here pairs an id with its text.
// IDS_CLASS_NAME serves twice, as the rollup title in BeginEdit and as the descriptor's class
// name. LoadResourceString copies into a 256-byte buffer, so a text beyond 255 characters would
// arrive cut.
const StringResource kStrings[] = {
    {IDS_CLASS_NAME, "Maploom"},
    {IDS_EXTRAS_TITLE, "Maploom Extras"},
};

using K = ControlKind;
// Each row gives kind, control number, text, x, y, width and height. The numbers are literals that
// must match the PanelControl enumerators, because InitPanel and PanelProc find controls by number
// and no compile-time check links the two lists. An edit field and its spinner are separate rows
// joined only when InitPanel names both, as with 1028 and 1048 for the width. The swatches must
// keep 1039 to 1042 as one run, since PanelProc tests colour changes against that range. Labels
// and frames share -1 because no code looks them up.
const DialogControl kPanelControls[] = {
    {K::CustButton, 1002, "Pick Object", 18, 327, 66, 13},
    {K::CustEdit, 1028, "", 52, 17, 28, 10},
    {K::SpinnerControl, 1048, "", 76, 17, 10, 10},
    {K::RightText, -1, "Width :", 16, 17, 34, 11},
    {K::RightText, -1, "Height :", 16, 30, 34, 11},
    {K::CustEdit, 1030, "", 52, 30, 28, 10},
    {K::SpinnerControl, 1049, "", 76, 30, 10, 10},
    {K::RightText, -1, "Mat ID :", 8, 100, 33, 11},
    {K::CustEdit, 1031, "", 43, 100, 28, 10},
    {K::SpinnerControl, 1050, "", 67, 100, 10, 10},
    {K::CheckBox, 1015, "Use Mat ID", 15, 117, 71, 10},
    {K::CheckBox, 1016, "Draw all edges", 15, 150, 71, 10},
    {K::CustButton, 1003, "Save Image", 18, 306, 66, 13},
    {K::ColorSwatch, 1039, "", 70, 202, 28, 16},
    {K::RightText, -1, "Background color", 10, 204, 59, 11},
    {K::ColorSwatch, 1040, "", 70, 222, 28, 16},
    {K::RightText, -1, "Line color", 8, 225, 59, 11},
    {K::ColorSwatch, 1041, "", 70, 242, 28, 16},
    {K::RightText, -1, "Tick color", 8, 244, 59, 11},
    {K::CheckBox, 1017, "Mark open edges", 15, 161, 71, 10},
    {K::ColorSwatch, 1042, "", 70, 262, 28, 16},
    {K::RightText, -1, "Open edge color", 8, 265, 59, 11},
    {K::GroupBox, -1, "Channel:", 5, 51, 98, 26},
    {K::CustEdit, 1394, "", 68, 61, 22, 10},
    {K::SpinnerControl, 1395, "", 91, 61, 7, 10},
    {K::GroupBox, -1, "Map Dimensions:", 6, 5, 98, 42},
    {K::GroupBox, -1, "Display Option:", 4, 86, 99, 202},
    {K::GroupBox, -1, "Output Options:", 3, 292, 99, 55},
    {K::GroupBox, -1, "About:", 3, 352, 99, 101},
    {K::CenterText, -1, "Maploom\nUV Layout Utility", 9, 363, 87, 19},
    {K::CenterText, -1, "Version 0.1 (c) Maploom", 9, 383, 87, 8},
    {K::CenterText, -1, "Seams blended by the\nBurt-Adelson spline", 9, 417, 87, 17},
    {K::RightText, -1, "Map Channel:", 11, 61, 52, 10},
    {K::CustButton, 1004, "Help", 19, 436, 66, 13},
    {K::CheckBox, 1018, "Use Tick Marks", 15, 172, 66, 10},
    {K::CheckBox, 1019, "Texture Map Triangles", 15, 128, 87, 10},
    {K::CheckBox, 1020, "Overlay Wireframe", 15, 139, 74, 10},
    {K::CenterText, -1, "Written by\nthe Maploom developers", 9, 393, 87, 17},
    {K::CheckBox, 1021, "Spline Blending", 15, 183, 65, 10},
};

// The Extras page, below the main page: the bake, the face fill and the strokes.
const DialogControl kExtrasControls[] = {
    {K::GroupBox, -1, "Bake:", 4, 4, 99, 66},
    {K::CheckBox, 1501, "Bake mirrored faces", 10, 14, 90, 10},
    {K::CheckBox, 1502, "Sub-materials by Mat ID", 10, 26, 90, 10},
    {K::RightText, -1, "Padding :", 8, 40, 40, 11},
    {K::CustEdit, 1510, "", 50, 40, 28, 10},
    {K::SpinnerControl, 1511, "", 78, 40, 10, 10},
    {K::CheckBox, 1503, "Transparent background", 10, 54, 90, 10},
    {K::GroupBox, -1, "Face Fill:", 4, 74, 99, 62},
    {K::CheckBox, 1504, "By material ID", 10, 84, 90, 10},
    {K::CheckBox, 1505, "By UV island", 10, 96, 90, 10},
    {K::CheckBox, 1506, "Check faces", 10, 108, 90, 10},
    {K::RightText, -1, "Opacity % :", 8, 121, 40, 11},
    {K::CustEdit, 1512, "", 50, 121, 28, 10},
    {K::SpinnerControl, 1513, "", 78, 121, 10, 10},
    {K::GroupBox, -1, "Lines:", 4, 140, 99, 50},
    {K::RightText, -1, "Width :", 8, 150, 40, 11},
    {K::CustEdit, 1514, "", 50, 150, 28, 10},
    {K::SpinnerControl, 1515, "", 78, 150, 10, 10},
    {K::CheckBox, 1507, "Anti-aliased", 10, 163, 90, 10},
    {K::CheckBox, 1508, "Clip at the image edge", 10, 175, 90, 10},
};

// The two numbers after the id are the page's width and height, which must enclose the lowest
// control: the About frame ends at 352 + 101 = 453 of 464, the Lines frame at 140 + 50 = 190 of
// 196. Dialog units scale with the font, so changing the face or size rescales the whole layout.
const DialogTemplate kDialogs[] = {
    {IDD_PANEL, 109, 464, "MS Sans Serif", 8, kPanelControls, static_cast<int>(std::size(kPanelControls))},
    {IDD_EXTRAS, 109, 196, "MS Sans Serif", 8, kExtrasControls, static_cast<int>(std::size(kExtrasControls))},
};

}  // namespace

// Refers to the arrays by pointer, so they need static storage. The counts come from std::size, so
// an added row is included without further edits. The extern declaration in the header gives this
// const object external linkage, which exports.cpp relies on.
const ModuleResources theModuleResources{kStrings, static_cast<int>(std::size(kStrings)), kDialogs,
                                         static_cast<int>(std::size(kDialogs))};
