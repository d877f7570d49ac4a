// The Extras page's control numbers, its dialog template and title string, and the fill
// modes it offers: the one definition that the page's template, its dialog procedure, the
// command line and the tests all read.
#pragma once

#include "extras/passes/face_fill_mode.h"

// The Extras page's dialog template and its title in the string table.
constexpr int IDD_EXTRAS = 104;
constexpr int IDS_EXTRAS_TITLE = 30625;

// Control numbers of the Extras page's dialog template.
enum ExtrasControl : int {
  kBakeMirroredBox = 1501,
  kSubMaterialsByMatIdBox = 1502,
  kTransparentBackgroundBox = 1503,
  kFillMaterialBox = 1504,
  kFillIslandBox = 1505,
  kFillCheckBox = 1506,
  kAntialiasBox = 1507,
  kClipLinesBox = 1508,
  kProjectFromCamerasBox = 1509,
  kPaddingEdit = 1510,
  kPaddingSpinner = 1511,
  kFillOpacityEdit = 1512,
  kFillOpacitySpinner = 1513,
  kLineWidthEdit = 1514,
  kLineWidthSpinner = 1515,
  kRepeatLinesBox = 1516,
  kAlignTexelsBox = 1517,
};

// The fill modes the page offers, one check box each, in the page's order from the top; the
// boxes act as one choice, none ticked being Off. `name` is the mode's word on the command
// line (Off's is "off").
struct FillModeChoice {
  FaceFillMode mode;
  const char* name;
  int box;
  const char* label;
};
inline constexpr FillModeChoice kFillModeChoices[] = {
    {FaceFillMode::Material, "material", kFillMaterialBox, "By material ID"},
    {FaceFillMode::Island, "island", kFillIslandBox, "By UV island"},
    {FaceFillMode::Check, "check", kFillCheckBox, "Check faces"},
};
inline constexpr int kFillModeChoiceCount = static_cast<int>(sizeof(kFillModeChoices) / sizeof(kFillModeChoices[0]));
inline constexpr const char* kFillOffName = "off";
