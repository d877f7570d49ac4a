// The Extras page: a second rollup page of the utility, opened and closed with the main page.
// Its controls edit ExtrasSettings; every change is stored at once and redraws an open image
// window, as the main page's drawing settings do.
#pragma once

#include "extras/extras_controls.h"
#include "extras/extras_settings.h"
#include "host/controls.h"
#include "host/core.h"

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
  static int FillBox(FaceFillMode fill);
  static FaceFillMode FillOfBox(int box);

  HWND window = nullptr;
  ISpinnerControl* paddingSpinner = nullptr;
  ISpinnerControl* fillOpacitySpinner = nullptr;
  ISpinnerControl* lineWidthSpinner = nullptr;
};

// The Extras page's dialog procedure. Answers 1 for the messages it knows (dialog created and
// destroyed, commands, spinner and edit-field notifications), 0 otherwise.
INT_PTR ExtrasPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
