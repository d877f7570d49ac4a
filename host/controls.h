// The host's custom controls: integer spinners, colour swatches, custom buttons and the
// colour manager, plus the notifications their dialogs receive.
#pragma once

#include "host/win.h"

constexpr UINT CC_SPINNER_CHANGE = 1626;  // wParam: control number in the low word
constexpr UINT CC_COLOR_CHANGE = 1627;
constexpr UINT WM_CUSTEDIT_ENTER = 1709;

constexpr int CBT_PUSH = 0;
constexpr int CBT_CHECK = 1;

constexpr int COLOR_HIGHLIGHT_ID = 4;

class ISpinnerControl {
 public:
  virtual int GetIVal() = 0;
  virtual void SetValue(int value, int notify) = 0;
  virtual void SetLimits(int minimum, int maximum, int limitCurrent = TRUE) = 0;

 protected:
  virtual ~ISpinnerControl() = default;
};

class IColorSwatch {
 public:
  virtual COLORREF GetColor() = 0;
  virtual COLORREF SetColor(COLORREF color, int notify = FALSE) = 0;  // answers the old colour

 protected:
  virtual ~IColorSwatch() = default;
};

class ICustButton {
 public:
  virtual void SetType(int type) = 0;
  virtual void SetHighlightColor(COLORREF color) = 0;
  virtual void SetCheck(BOOL checked) = 0;
  virtual BOOL IsChecked() = 0;
  virtual void SetText(const char* text) = 0;

 protected:
  virtual ~ICustButton() = default;
};

class IColorManager {
 public:
  virtual COLORREF GetColor(int id) = 0;

 protected:
  virtual ~IColorManager() = default;
};

void InitCustomControls(HINSTANCE instance);

// Binds the spinner control idSpin and its edit field idEdit of the dialog, sets the limits
// and the value (without notification) and answers its interface.
ISpinnerControl* SetupIntSpinner(HWND dialog, int idSpin, int idEdit, int minimum, int maximum,
                                 int value);
IColorSwatch* GetIColorSwatch(HWND control, COLORREF color, const char* name);
ICustButton* GetICustButton(HWND control);
IColorManager* GetColorManager();

void ReleaseISpinner(ISpinnerControl* spinner);
void ReleaseIColorSwatch(IColorSwatch* swatch);
void ReleaseICustButton(ICustButton* button);
