// The shell's module-wide state and the string loader that reads the module's string table
// into one shared buffer.
#include "plugin/module_state.h"

HINSTANCE hInstance = nullptr;
int controlsInit = 0;

namespace {
char stringBuffer[256];
}

const char* LoadResourceString(int id) {
  if (!hInstance) return nullptr;
  return LoadStringA(hInstance, static_cast<UINT>(id), stringBuffer, sizeof(stringBuffer)) != 0 ? stringBuffer
                                                                                                 : nullptr;
}
