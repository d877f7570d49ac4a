// The Extras page's string and dialog template 104, below the main page: the bake, the face
// fill and the strokes. Controls are listed in template order, which is also the tab order;
// positions and sizes are dialog units. The fill group holds one box per fill mode of
// extras/extras_controls.h, and what follows it moves down with their number.
#include <array>
#include <iterator>

#include "extras/extras_controls.h"
#include "extras/extras_extension.h"

namespace {

using K = ControlKind;

constexpr int kFillTop = 108;  // the first fill box
constexpr int kRowStep = 12;
constexpr int kOpacityY = kFillTop + kRowStep * kFillModeChoiceCount + 1;
constexpr int kFillGroupTop = 98;
constexpr int kFillGroupHeight = kOpacityY + 15 - kFillGroupTop;
constexpr int kLinesTop = kFillGroupTop + kFillGroupHeight + 4;
constexpr int kPageHeight = kLinesTop + 68;

constexpr auto MakeControls() {
  std::array<DialogControl, 20 + kFillModeChoiceCount> c{};
  std::size_t i = 0;
  const auto add = [&](DialogControl control) { c[i++] = control; };
  add({K::GroupBox, -1, "Bake:", 4, 4, 99, 90});
  add({K::CheckBox, kBakeMirroredBox, "Bake mirrored faces", 10, 14, 90, 10});
  add({K::CheckBox, kSubMaterialsByMatIdBox, "Sub-materials by Mat ID", 10, 26, 90, 10});
  add({K::RightText, -1, "Padding :", 8, 40, 40, 11});
  add({K::CustEdit, kPaddingEdit, "", 50, 40, 28, 10});
  add({K::SpinnerControl, kPaddingSpinner, "", 78, 40, 10, 10});
  add({K::CheckBox, kTransparentBackgroundBox, "Transparent background", 10, 54, 90, 10});
  add({K::CheckBox, kProjectFromCamerasBox, "Project from cameras", 10, 66, 90, 10});
  add({K::CheckBox, kAlignTexelsBox, "Align to texels", 10, 78, 90, 10});
  add({K::GroupBox, -1, "Face Fill:", 4, kFillGroupTop, 99, kFillGroupHeight});
  for (int k = 0; k < kFillModeChoiceCount; ++k)
    add({K::CheckBox, kFillModeChoices[k].box, kFillModeChoices[k].label, 10, kFillTop + kRowStep * k, 90, 10});
  add({K::RightText, -1, "Opacity % :", 8, kOpacityY, 40, 11});
  add({K::CustEdit, kFillOpacityEdit, "", 50, kOpacityY, 28, 10});
  add({K::SpinnerControl, kFillOpacitySpinner, "", 78, kOpacityY, 10, 10});
  add({K::GroupBox, -1, "Lines:", 4, kLinesTop, 99, 62});
  add({K::RightText, -1, "Width :", 8, kLinesTop + 10, 40, 11});
  add({K::CustEdit, kLineWidthEdit, "", 50, kLinesTop + 10, 28, 10});
  add({K::SpinnerControl, kLineWidthSpinner, "", 78, kLinesTop + 10, 10, 10});
  add({K::CheckBox, kAntialiasBox, "Anti-aliased", 10, kLinesTop + 23, 90, 10});
  add({K::CheckBox, kClipLinesBox, "Clip at the image edge", 10, kLinesTop + 35, 90, 10});
  add({K::CheckBox, kRepeatLinesBox, "Repeat across the edge", 10, kLinesTop + 47, 90, 10});
  return c;
}

constexpr auto kControls = MakeControls();

const StringResource kStrings[] = {
    {IDS_EXTRAS_TITLE, "Maploom Extras"},
};

const DialogTemplate kDialogs[] = {
    {IDD_EXTRAS, 109, kPageHeight, "MS Sans Serif", 8, kControls.data(), static_cast<int>(kControls.size())},
};

const ModuleResources kResources{kStrings, static_cast<int>(std::size(kStrings)), kDialogs,
                                 static_cast<int>(std::size(kDialogs))};

}  // namespace

const ModuleResources& ExtrasExtension::Resources() const { return kResources; }
