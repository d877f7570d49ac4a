// The Extras page: opening and closing it beside the main page, filling its controls from
// the settings and reading them back, and what every control does.
#include "extras/extras_page.h"

#include "extras/extras_extension.h"
#include "panel/layout_utility.h"
#include "panel/panel_controls.h"
#include "plugin/module_state.h"

namespace {

// Values travel between the dialog's controls and the one ExtrasSettings held by the extension.
// WM_INITDIALOG leads to Init, which sets up the spinners and boxes from the settings; a click or
// spinner message then stores the one value it concerns and asks for a redraw; WM_DESTROY leads to
// Destroy, which reads everything back and lets the spinners go. The spinner pointers are
// therefore set only between Init and Destroy, and the code that reads them checks for null first.
// As the settings outlive the page, a reopened page starts from the values last stored.
void Release(ISpinnerControl*& spinner) {
  if (spinner) ReleaseISpinner(spinner);
  spinner = nullptr;
}

// The three fill boxes act as one choice: ticking one clears the others, clearing the ticked
// one switches the fill off.
void FillBoxClicked(HWND window, int box, ExtrasSettings& s) {
  const bool on = Ticked(window, box);
  // CheckDlgButton sends no click notification, so clearing the other boxes does not come back
  // through OnCommand.
  for (const FillModeChoice& other : kFillModeChoices)
    if (other.box != box) CheckDlgButton(window, other.box, BST_UNCHECKED);
  s.fill = on ? ExtrasPage::FillOfBox(box) : FaceFillMode::Off;
}

// The settings keep their switches as ints, so a tick is stored as exactly 1 or 0.
int TickValue(HWND window, int box) { return Ticked(window, box) ? 1 : 0; }

// Answers whether the control is one of the page's boxes; the caller redraws only then.
bool OnCommand(ExtrasSettings& s, HWND window, int control) {
  switch (control) {
    case kBakeMirroredBox: s.bakeMirrored = TickValue(window, control); return true;
    case kSubMaterialsByMatIdBox: s.subMaterialsByMatId = TickValue(window, control); return true;
    case kTransparentBackgroundBox: s.transparentBackground = TickValue(window, control); return true;
    case kAntialiasBox: s.antialias = TickValue(window, control); return true;
    case kClipLinesBox: s.clipLines = TickValue(window, control); return true;
    case kRepeatLinesBox: s.repeatLines = TickValue(window, control); return true;
    case kAlignTexelsBox: s.alignTexels = TickValue(window, control); return true;
    case kProjectFromCamerasBox: s.projectFromCameras = TickValue(window, control); return true;
    default:
      // FillOfBox answers Off for any ID outside the fill table, so Off here means "not a fill
      // box". This relies on the table having no entry whose mode is Off: the box of such an entry
      // would be ignored.
      if (ExtrasPage::FillOfBox(control) == FaceFillMode::Off) return false;
      FillBoxClicked(window, control, s);
      return true;
  }
}

// A spinner changed or its edit field was entered: the value is stored at once.
bool OnValueChanged(ExtrasSettings& s, const ExtrasPage& page, int control) {
  // The spinner and its edit field share a case because the value is read from the spinner
  // whichever of the two sent the message.
  switch (control) {
    case kPaddingSpinner:
    case kPaddingEdit:
      // A message that comes while the pointer is null, before Init has stored it or after Destroy
      // has cleared it, changes nothing and causes no redraw.
      if (!page.paddingSpinner) return false;
      s.padding = page.paddingSpinner->GetIVal();
      return true;
    case kFillOpacitySpinner:
    case kFillOpacityEdit:
      if (!page.fillOpacitySpinner) return false;
      s.fillOpacity = page.fillOpacitySpinner->GetIVal();
      return true;
    case kLineWidthSpinner:
    case kLineWidthEdit:
      if (!page.lineWidthSpinner) return false;
      s.lineWidth = page.lineWidthSpinner->GetIVal();
      return true;
    default:
      return false;
  }
}

}  // namespace

void ExtrasPage::Open(Interface* ip) {
  // Creating the dialog sends WM_INITDIALOG before this call returns, when the window field is not
  // yet set. Init is not affected, since it works on the handle the message brings.
  window = ip->AddRollupPage(hInstance, IDD_EXTRAS, ExtrasPanelProc, LoadResourceString(IDS_EXTRAS_TITLE), 0,
                             0, ROLLUP_CAT_STANDARD);
}

// Deleting the rollup page destroys its dialog, and the WM_DESTROY that follows makes Destroy save
// the controls. The handle is cleared even without an interface, so a second Close does nothing.
void ExtrasPage::Close(Interface* ip) {
  if (ip && window) ip->DeleteRollupPage(window);
  window = nullptr;
}

int ExtrasPage::FillBox(FaceFillMode fill) {
  for (const FillModeChoice& choice : kFillModeChoices)
    if (choice.mode == fill) return choice.box;
  return 0;
}

FaceFillMode ExtrasPage::FillOfBox(int box) {
  for (const FillModeChoice& choice : kFillModeChoices)
    if (choice.box == box) return choice.mode;
  return FaceFillMode::Off;
}

void ExtrasPage::Init(HWND page, const ExtrasSettings& s) {
  paddingSpinner = SetupIntSpinner(page, kPaddingSpinner, kPaddingEdit, 0, kMaxPadding, s.padding);
  fillOpacitySpinner =
      SetupIntSpinner(page, kFillOpacitySpinner, kFillOpacityEdit, 0, kMaxFillOpacity, s.fillOpacity);
  lineWidthSpinner =
      SetupIntSpinner(page, kLineWidthSpinner, kLineWidthEdit, kMinLineWidth, kMaxLineWidth, s.lineWidth);
  CheckDlgButton(page, kBakeMirroredBox, CheckState(s.bakeMirrored));
  CheckDlgButton(page, kSubMaterialsByMatIdBox, CheckState(s.subMaterialsByMatId));
  CheckDlgButton(page, kTransparentBackgroundBox, CheckState(s.transparentBackground));
  CheckDlgButton(page, kAntialiasBox, CheckState(s.antialias));
  CheckDlgButton(page, kClipLinesBox, CheckState(s.clipLines));
  CheckDlgButton(page, kRepeatLinesBox, CheckState(s.repeatLines));
  CheckDlgButton(page, kAlignTexelsBox, CheckState(s.alignTexels));
  CheckDlgButton(page, kProjectFromCamerasBox, CheckState(s.projectFromCameras));
  // Every box is compared with the single stored mode, so boxes of other modes are cleared as well
  // as the matching one ticked.
  for (const FillModeChoice& choice : kFillModeChoices)
    CheckDlgButton(page, choice.box, CheckState(choice.mode == s.fill));
}

void ExtrasPage::Destroy(HWND page, ExtrasSettings& s) {
  // Every click stores its box at once; the boxes are read back as well, as the main page
  // reads its own, so that the settings are what the page last showed.
  if (page) {
    s.bakeMirrored = TickValue(page, kBakeMirroredBox);
    s.subMaterialsByMatId = TickValue(page, kSubMaterialsByMatIdBox);
    s.transparentBackground = TickValue(page, kTransparentBackgroundBox);
    s.antialias = TickValue(page, kAntialiasBox);
    s.clipLines = TickValue(page, kClipLinesBox);
    s.repeatLines = TickValue(page, kRepeatLinesBox);
    s.alignTexels = TickValue(page, kAlignTexelsBox);
    s.projectFromCameras = TickValue(page, kProjectFromCamerasBox);
    // Starting from Off covers the case where no box is ticked. Should several be ticked, the last
    // one in table order wins.
    s.fill = FaceFillMode::Off;
    for (const FillModeChoice& choice : kFillModeChoices)
      if (Ticked(page, choice.box)) s.fill = choice.mode;
  }
  // The values must be read before the releases below, which set the pointers to null. A spinner
  // that was never set up leaves its setting as it was.
  if (paddingSpinner) s.padding = paddingSpinner->GetIVal();
  if (fillOpacitySpinner) s.fillOpacity = fillOpacitySpinner->GetIVal();
  if (lineWidthSpinner) s.lineWidth = lineWidthSpinner->GetIVal();
  Release(paddingSpinner);
  Release(fillOpacitySpinner);
  Release(lineWidthSpinner);
}

INT_PTR ExtrasPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  LayoutUtility& u = theLayoutUtility;
  ExtrasExtension& extras = TheExtras();
  // This is a control ID only for the command, spinner and edit-field messages; the other cases do
  // not use it.
  const int control = LOWORD(wParam);
  // The render reads the main page's controls: without it there is nothing to redraw.
  auto redraw = [&u] {
    if (u.panelWindow) u.RedrawIfShown();
  };
  switch (message) {
    case WM_INITDIALOG:
      extras.page.Init(window, extras.settings);
      return TRUE;
    case WM_DESTROY:
      extras.page.Destroy(window, extras.settings);
      return TRUE;
    case WM_COMMAND:
      // The message counts as handled even when OnCommand does not know the control; only the
      // redraw depends on its answer.
      if (OnCommand(extras.settings, window, control)) redraw();
      return TRUE;
    case CC_SPINNER_CHANGE:
    case WM_CUSTEDIT_ENTER:
      if (OnValueChanged(extras.settings, extras.page, control)) redraw();
      return TRUE;
    default:
      return FALSE;
  }
}
