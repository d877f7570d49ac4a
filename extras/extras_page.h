// The Extras page: a second rollup page of the utility, opened and closed with the main page.
// Its controls edit ExtrasSettings; every change is stored at once and redraws an open image
// window, as the main page's drawing settings do.
#pragma once

#include "extras/extras_settings.h"
#include "host/controls.h"
#include "host/core.h"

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
  kPaddingEdit = 1510,
  kPaddingSpinner = 1511,
  kFillOpacityEdit = 1512,
  kFillOpacitySpinner = 1513,
  kLineWidthEdit = 1514,
  kLineWidthSpinner = 1515,
};

// The page's window and control interfaces while it is open; all null while it is closed.
class ExtrasPage {
 public:
  // Adds the page to the host's command panel (after the main page) and removes it again.
  void Open(Interface* ip);
  void Close(Interface* ip);

  // WM_INITDIALOG: the controls from the stored settings, without notifications.
  void Init(HWND page, const ExtrasSettings& settings);
  // WM_DESTROY: the boxes' states and the spinners' values back into the settings, then
  // every control released.
  void Destroy(HWND page, ExtrasSettings& settings);

  // The check box of a fill mode, 0 for Off, and back.
  static int FillBox(ExtrasFill fill);
  static ExtrasFill FillOfBox(int box);

  HWND window = nullptr;
  ISpinnerControl* paddingSpinner = nullptr;
  ISpinnerControl* fillOpacitySpinner = nullptr;
  ISpinnerControl* lineWidthSpinner = nullptr;
};

// The Extras page's dialog procedure. Answers 1 for the messages it knows (dialog created and
// destroyed, commands, spinner and edit-field notifications), 0 otherwise.
INT_PTR ExtrasPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
