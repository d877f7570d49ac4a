// Headless dialogs and controls, the Windows calls the plug-in makes on them, and the
// host's custom controls (spinners, swatches, custom buttons).
#include "standalone/runtime/window.h"

#include <algorithm>

#include "host/controls.h"
#include "standalone/runtime/host_state.h"

namespace standalone {
namespace {

// Models dialogs as plain window records with no screen behind them. A template becomes a dialog
// that owns its controls, and the dialog procedure is called directly, so each message has been
// handled by the time the sender returns. The ByUser functions and ClickControl play the user:
// they change a control's state, then notify the procedure. The custom control interfaces are thin
// wrappers that keep their state in the same records, so user actions and plug-in calls see the
// same values.
HWND__::Kind KindOf(ControlKind) { return HWND__::Kind::Control; }

}  // namespace

// The caller owns the returned dialog and ends it with DestroyDialog, which also frees the
// controls.
HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, DLGPROC proc, LPARAM param) {
  auto* dialog = new HWND__;
  dialog->kind = HWND__::Kind::Dialog;
  dialog->id = tmpl.id;
  dialog->width = tmpl.width;
  dialog->height = tmpl.height;
  dialog->proc = proc;
  for (int i = 0; i < tmpl.controlCount; ++i) {
    const DialogControl& c = tmpl.controls[i];
    auto control = std::make_unique<HWND__>();
    control->kind = KindOf(c.kind);
    control->control = c.kind;
    control->id = c.id;
    control->text = c.text ? c.text : "";
    control->x = c.x;
    control->y = c.y;
    control->width = c.width;
    control->height = c.height;
    control->parent = dialog;
    dialog->children.push_back(std::move(control));
  }
  // Sent only after every control exists, because the procedure may look them up and attach
  // spinners or swatches while it initialises.
  if (proc) dialog->initAnswer = proc(dialog, WM_INITDIALOG, 0, param);
  return dialog;
}

void DestroyDialog(HWND dialog) {
  if (!dialog) return;
  // The procedure runs while the controls still exist, so it can release its control interfaces;
  // their destructors write to the control records.
  if (dialog->proc) dialog->proc(dialog, WM_DESTROY, 0, 0);
  delete dialog;
}

// Searches direct children only, and the first match wins when ids repeat. A negative id finds
// nothing, even if a control carries it.
HWND__* FindControl(HWND dialog, int id) {
  if (!dialog || id < 0) return nullptr;
  for (auto& child : dialog->children)
    if (child->id == id) return child.get();
  return nullptr;
}

INT_PTR SendDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!dialog || !dialog->proc) return 0;
  return dialog->proc(dialog, message, wParam, lParam);
}

bool ClickControl(HWND dialog, int id) {
  HWND__* c = FindControl(dialog, id);
  if (!c || !c->enabled) return false;
  // Toggled before WM_COMMAND goes out, so the handler reads the new state.
  if (c->control == ControlKind::CheckBox) c->checked = !c->checked;  // an automatic check box
  SendDialogMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0),
                    reinterpret_cast<LPARAM>(c));
  return true;
}

bool SpinnerChangedByUser(HWND dialog, int spinnerId, int value) {
  HWND__* c = FindControl(dialog, spinnerId);
  if (!c || !c->enabled || c->control != ControlKind::SpinnerControl) return false;
  // Limits 1 to 100 turn an entered 250 into 100. std::clamp requires minimum <= maximum.
  c->value = std::clamp(value, c->minimum, c->maximum);
  // The spinner's edit field shows the new value, as it does when the plug-in sets it.
  if (HWND__* edit = FindControl(dialog, c->editId)) edit->text = std::to_string(c->value);
  SendDialogMessage(dialog, CC_SPINNER_CHANGE, MAKEWPARAM(static_cast<WORD>(spinnerId), 0), 0);
  return true;
}

// Unlike SpinnerChangedByUser, this notifies with the edit field's id. With no spinner bound to
// the field, value is not stored and the text stays as it was, but the message is still sent.
bool EditEnteredByUser(HWND dialog, int editId, int value) {
  HWND__* edit = FindControl(dialog, editId);
  if (!edit || !edit->enabled) return false;
  // The value lands in the spinner bound to this edit field, within its limits.
  for (auto& c : dialog->children) {
    if (c->control == ControlKind::SpinnerControl && c->editId == editId) {
      c->value = std::clamp(value, c->minimum, c->maximum);
      edit->text = std::to_string(c->value);
    }
  }
  SendDialogMessage(dialog, WM_CUSTEDIT_ENTER, MAKEWPARAM(static_cast<WORD>(editId), 0), 0);
  return true;
}

bool SwatchChangedByUser(HWND dialog, int swatchId, COLORREF color) {
  HWND__* c = FindControl(dialog, swatchId);
  if (!c || !c->enabled || c->control != ControlKind::ColorSwatch) return false;
  // Keeps the three colour bytes of a COLORREF (0x00BBGGRR) and clears the top one.
  c->color = color & 0x00FFFFFF;
  SendDialogMessage(dialog, CC_COLOR_CHANGE, MAKEWPARAM(static_cast<WORD>(swatchId), 0), 0);
  return true;
}

}  // namespace standalone

// ---- Windows dialog calls ----

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND__* c = standalone::FindControl(dialog, id);
  if (!c) return FALSE;
  // Any state other than BST_CHECKED is stored as unchecked. No message is sent, so a handler can
  // call this without being entered again.
  c->checked = check == BST_CHECKED;
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND__* c = standalone::FindControl(dialog, id);
  return c && c->checked ? BST_CHECKED : BST_UNCHECKED;
}

HWND GetDlgItem(HWND dialog, int id) { return standalone::FindControl(dialog, id); }

BOOL EnableWindow(HWND window, BOOL enable) {
  if (!window) return FALSE;
  // Taken before the change: as on Windows, the result tells whether the window was disabled until
  // now.
  BOOL wasDisabled = window->enabled ? FALSE : TRUE;
  window->enabled = enable != FALSE;
  return wasDisabled;
}

void InitCommonControls() { ++standalone::Host().commonControlsInitialised; }

// ---- Custom controls ----

namespace {

// Does not own the control, and its destructor writes to it, so it must be released before the
// dialog is deleted. The interfaces count rises and falls with each wrapper, so a nonzero count
// means one is still held.
class Spinner final : public ISpinnerControl {
 public:
  explicit Spinner(HWND__* w) : w_(w) { ++w_->interfaces; }
  ~Spinner() override { --w_->interfaces; }
  int GetIVal() override { return w_->value; }
  void SetValue(int value, int notify) override {
    w_->value = std::clamp(value, w_->minimum, w_->maximum);
    if (HWND__* edit = standalone::FindControl(w_->parent, w_->editId)) edit->text = std::to_string(w_->value);
    // The message arrives inside this call; a CC_SPINNER_CHANGE handler that sets the same spinner
    // with notify on would enter itself again.
    if (notify)
      standalone::SendDialogMessage(w_->parent, CC_SPINNER_CHANGE, MAKEWPARAM(static_cast<WORD>(w_->id), 0), 0);
  }
  // Neither refreshes the edit field nor notifies. With limitCurrent zero, the value may lie
  // outside the new limits until the next SetValue.
  void SetLimits(int minimum, int maximum, int limitCurrent) override {
    w_->minimum = minimum;
    w_->maximum = maximum;
    if (limitCurrent) w_->value = std::clamp(w_->value, minimum, maximum);
  }

 private:
  HWND__* w_;
};

class Swatch final : public IColorSwatch {
 public:
  explicit Swatch(HWND__* w) : w_(w) { ++w_->interfaces; }
  ~Swatch() override { --w_->interfaces; }
  COLORREF GetColor() override { return w_->color; }
  COLORREF SetColor(COLORREF color, int notify) override {
    COLORREF old = w_->color;
    w_->color = color & 0x00FFFFFF;
    if (notify)
      standalone::SendDialogMessage(w_->parent, CC_COLOR_CHANGE, MAKEWPARAM(static_cast<WORD>(w_->id), 0), 0);
    return old;
  }

 private:
  HWND__* w_;
};

class CustButton final : public ICustButton {
 public:
  explicit CustButton(HWND__* w) : w_(w) { ++w_->interfaces; }
  ~CustButton() override { --w_->interfaces; }
  void SetType(int type) override { w_->buttonType = type; }
  void SetHighlightColor(COLORREF color) override { w_->highlight = color; }
  // The pressed state is separate from the checked flag that ClickControl toggles on check boxes.
  void SetCheck(BOOL checked) override { w_->pressed = checked != FALSE; }
  BOOL IsChecked() override { return w_->pressed ? TRUE : FALSE; }
  void SetText(const char* text) override { w_->text = text ? text : ""; }

 private:
  HWND__* w_;
};

class ColorManager final : public IColorManager {
 public:
  COLORREF GetColor(int id) override { return id == COLOR_HIGHLIGHT_ID ? 0x0000C8FFu : 0x00C8C8C8u; }
};

}  // namespace

void InitCustomControls(HINSTANCE) { ++standalone::Host().customControlsInitialised; }

ISpinnerControl* SetupIntSpinner(HWND dialog, int idSpin, int idEdit, int minimum, int maximum, int value) {
  HWND__* w = standalone::FindControl(dialog, idSpin);
  if (!w) return nullptr;
  // Bound before SetValue below, which finds the edit field through this id to show the starting
  // value.
  w->editId = idEdit;
  auto* spinner = new Spinner(w);
  // Limits come before the value, so that it is clamped to the new range: 0 to 10 with value 25
  // stores 10 and shows "10". Notify is off, so setup sends no change message.
  spinner->SetLimits(minimum, maximum, TRUE);
  spinner->SetValue(value, FALSE);
  return spinner;
}

IColorSwatch* GetIColorSwatch(HWND control, COLORREF color, const char* name) {
  if (!control) return nullptr;
  // Each call overwrites the control's colour, even if another swatch interface is still held on
  // it.
  control->color = color & 0x00FFFFFF;
  control->colorName = name ? name : "";
  return new Swatch(control);
}

ICustButton* GetICustButton(HWND control) { return control ? new CustButton(control) : nullptr; }

IColorManager* GetColorManager() {
  // One shared object for all callers, who must not delete it.
  static ColorManager manager;
  return &manager;
}

// The cast is unchecked, so pass only what SetupIntSpinner returned; null does nothing. The
// control itself stays in its dialog.
void ReleaseISpinner(ISpinnerControl* spinner) { delete static_cast<Spinner*>(spinner); }
void ReleaseIColorSwatch(IColorSwatch* swatch) { delete static_cast<Swatch*>(swatch); }
void ReleaseICustButton(ICustButton* button) { delete static_cast<CustButton*>(button); }
