// The panel's dialog procedure, handed to the host with the rollup page.
#pragma once

#include "host/win.h"

// Answers 1 for the messages the panel knows (dialog created and destroyed, commands,
// spinner, edit-field and swatch notifications), whichever control they name; 0 otherwise.
INT_PTR PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
