// The headless window model: dialogs made from templates, their controls with the state a
// user sees (checked, enabled, text, values, colours), and the actions a user takes on
// them, delivered to the dialog procedure as the real controls would deliver them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/resources.h"
#include "host/win.h"

struct HWND__ {
  enum class Kind { Dialog, Control, ImageWindow, MainWindow, Viewport };

  HWND__() = default;
  explicit HWND__(Kind k) : kind(k) {}

  Kind kind = Kind::Control;
  ControlKind control = ControlKind::RightText;  // for Kind::Control
  int id = -1;
  std::string text;
  bool checked = false;
  bool enabled = true;
  int x = 0, y = 0, width = 0, height = 0;
  HWND__* parent = nullptr;
  std::vector<std::unique_ptr<HWND__>> children;
  DLGPROC proc = nullptr;  // dialogs
  INT_PTR initAnswer = 0;  // dialogs: what the procedure answered to WM_INITDIALOG

  // Custom-control state.
  int value = 0, minimum = 0, maximum = 0;  // spinner
  int editId = -1;                          // spinner: its edit field
  COLORREF color = 0;                       // swatch
  std::string colorName;                    // swatch: the colour picker's title
  int buttonType = 0;                       // custom button: 0 push, 1 check
  COLORREF highlight = 0;
  bool pressed = false;                     // custom check button
  int interfaces = 0;                       // control interfaces handed out, not released
};

namespace standalone {

// Creates the dialog of `tmpl` with every control in template order, then sends it
// WM_INITDIALOG with `param`. The dialog is owned by the caller until DestroyDialog.
HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, DLGPROC proc, LPARAM param);
// Sends WM_DESTROY, then frees the dialog.
void DestroyDialog(HWND dialog);

HWND__* FindControl(HWND dialog, int id);
INT_PTR SendDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// What a user does. Each answers false when the control is missing or disabled (nothing
// is sent then).
bool ClickControl(HWND dialog, int id);                    // buttons and check boxes
bool SpinnerChangedByUser(HWND dialog, int spinnerId, int value);
bool EditEnteredByUser(HWND dialog, int editId, int value);  // types a value, presses Enter
bool SwatchChangedByUser(HWND dialog, int swatchId, COLORREF color);

}  // namespace standalone
