// The module's exports: what the host asks of a freshly loaded plug-in, and the entry
// function the loader calls at attach, detach and for every thread.
#include "host/controls.h"
#include "host/resources.h"
#include "plugin/class_desc.h"
#include "plugin/module_state.h"
#include "plugin/resources.h"

#define MAPLOOM_EXPORT extern "C" __attribute__((visibility("default")))

MAPLOOM_EXPORT const char* LibDescription() { return "Default MAX Utilities"; }

MAPLOOM_EXPORT int LibNumberClasses() { return 1; }

// The index is not examined: the module has one class.
MAPLOOM_EXPORT ClassDesc* LibClassDesc(int) { return &theClassDesc; }

// Release 4000 of the host in the upper 16 bits, 8 in bits 8 to 15.
MAPLOOM_EXPORT ULONG LibVersion() { return 0x0FA00800; }

// Stores the handle on every call (thread calls bring the same one again) and initialises
// the controls once, on the first call; nothing is undone at detach.
MAPLOOM_EXPORT BOOL DllMain(HINSTANCE module, ULONG, LPVOID) {
  hInstance = module;
  if (!controlsInit) {
    controlsInit = 1;
    InitCustomControls(hInstance);
    InitCommonControls();
  }
  return TRUE;
}

MAPLOOM_EXPORT const ModuleResources* HostModuleResources() { return &TheModuleResources(); }
