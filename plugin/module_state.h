// Module-wide state of the plug-in shell: the module's instance handle, whether the
// controls have been initialised, and the string loader with its one shared buffer.
#pragma once

#include "host/win.h"

extern HINSTANCE hInstance;
extern int controlsInit;

// String resource id of this module, in the module's one 256-character buffer (every call
// overwrites it); null before the module handle is known or when the string is missing.
const char* LoadResourceString(int id);
