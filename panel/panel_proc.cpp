// The panel's dialog procedure: what every control does, with the two rules that tie the
// check boxes of the texture pass together.
#include "panel/panel_proc.h"

#include "host/controls.h"
#include "panel/help_page.h"
#include "panel/layout_utility.h"
#include "panel/node_picking.h"
#include "panel/panel_controls.h"

namespace {

constexpr const char* kSplineWarningText =
    "Spline Image Mosiacing can take a few Minutes, but is far superior in quality\n"
    "Are you sure you want to enable it?\n"
    "This is asked only one time before enabling\n";

void Enable(HWND window, int control, BOOL on) { EnableWindow(GetDlgItem(window, control), on); }

// Box 1019 was clicked. With texture map triangles Use Mat ID is forced on and the two
// texture-pass options come alive; without, Use Mat ID gets back the stored choice.
void TextureMapTrianglesRule(LayoutUtility& u, HWND window) {
  LayoutSettings& s = u.settings;
  if (Ticked(window, kTextureMapTrianglesBox)) {
    s.textureMapTriangles = 1;
    CheckDlgButton(window, kUseMatIdBox, BST_CHECKED);
    CheckDlgButton(window, kOverlayWireframeBox, CheckState(s.overlayWireframe));
    Enable(window, kUseMatIdBox, FALSE);
    Enable(window, kOverlayWireframeBox, TRUE);
    Enable(window, kSplineBlendingBox, TRUE);
    CheckDlgButton(window, kSplineBlendingBox, CheckState(s.splineBlending));
  } else {
    s.textureMapTriangles = 0;
    Enable(window, kUseMatIdBox, TRUE);
    Enable(window, kOverlayWireframeBox, FALSE);
    Enable(window, kSplineBlendingBox, FALSE);
    CheckDlgButton(window, kUseMatIdBox, CheckState(s.useMatId));
  }
}

// Box 1021 was clicked. The merge is slow, so the first tick asks once per module life.
// A declined question leaves the setting off and clears the box again, so that the box
// shows the setting and the next tick asks again.
void SplineBlendingRule(LayoutUtility& u, HWND window) {
  if (Ticked(window, kSplineBlendingBox)) {
    if (!splineWarningShown) {
      const bool accepted = MessageBoxA(nullptr, kSplineWarningText, "Time Warning", MB_OKCANCEL) == IDOK;
      // The question has no owner window, so the user may close the panel before
      // answering. Its box and controls are gone then and nothing may draw from them: an
      // OK is remembered, the setting stays as the next opening will show it, off.
      if (u.panelWindow != window) {
        if (accepted) splineWarningShown = 1;
        return;
      }
      if (!accepted) {
        CheckDlgButton(window, kSplineBlendingBox, BST_UNCHECKED);
        return;
      }
      // A click on the box while the question was up has already cleared it (and the
      // setting): the OK must not switch on what the box now shows as off.
      if (!Ticked(window, kSplineBlendingBox)) {
        splineWarningShown = 1;
        return;
      }
    }
    splineWarningShown = 1;
    u.settings.splineBlending = 1;
  } else {
    u.settings.splineBlending = 0;
  }
  u.RedrawIfShown();
}

void OnCommand(LayoutUtility& u, HWND window, int control) {
  switch (control) {
    case kPickObjectButton:
      if (u.hostInterface) u.hostInterface->SetPickMode(&theNodePickMode);
      break;
    case kSaveImageButton:
      u.SaveImage();
      break;
    case kHelpButton: {
      Interface* core = u.hostInterface ? u.hostInterface : GetCOREInterface();
      OpenHelpPage(core ? core->GetMAXHWnd() : nullptr);
      break;
    }
    case kUseMatIdBox:
    case kDrawAllEdgesBox:
    case kMarkOpenEdgesBox:
    case kUseTickMarksBox:
      u.RedrawIfShown();
      break;
    case kTextureMapTrianglesBox:
      TextureMapTrianglesRule(u, window);
      u.RedrawIfShown();
      break;
    case kOverlayWireframeBox:
      u.settings.overlayWireframe = Ticked(window, kOverlayWireframeBox) ? 1 : 0;
      u.RedrawIfShown();
      break;
    case kSplineBlendingBox:
      SplineBlendingRule(u, window);
      break;
    default:
      break;
  }
}

// A value changed in a spinner or was entered in its edit field (both name the same work).
void OnValueChanged(LayoutUtility& u, int control) {
  switch (control) {
    case kWidthSpinner:
    case kHeightSpinner:
    case kWidthEdit:
    case kHeightEdit:
      u.ResizeImage();  // renders and shows by itself
      break;
    case kMatIdSpinner:
    case kMatIdEdit:
      u.RedrawIfShown();
      break;
    case kChannelSpinner:
    case kChannelEdit:
      u.RebuildEdgeTable();
      u.RedrawIfShown();
      break;
    default:
      break;
  }
}

}  // namespace

INT_PTR PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  LayoutUtility& u = theLayoutUtility;
  // The notification code in the high word is never looked at.
  const int control = LOWORD(wParam);
  switch (message) {
    case WM_INITDIALOG:
      u.InitPanel(window);
      return TRUE;
    case WM_DESTROY:
      u.DestroyPanel();
      return TRUE;
    case WM_COMMAND:
      OnCommand(u, window, control);
      return TRUE;
    case CC_SPINNER_CHANGE:
      if (control == kWidthSpinner || control == kHeightSpinner || control == kMatIdSpinner ||
          control == kChannelSpinner)
        OnValueChanged(u, control);
      return TRUE;
    case WM_CUSTEDIT_ENTER:
      if (control == kWidthEdit || control == kHeightEdit || control == kMatIdEdit || control == kChannelEdit)
        OnValueChanged(u, control);
      return TRUE;
    case CC_COLOR_CHANGE:
      if (control >= kBackgroundSwatch && control <= kOpenEdgeSwatch) u.RedrawIfShown();
      return TRUE;
    default:
      return FALSE;
  }
}
