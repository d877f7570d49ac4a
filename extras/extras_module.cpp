// The one place where the Extras join the module: the module's extension is the Extras (a
// build with -DMAPLOOM_EXTRAS=OFF links plugin/without_extension.cpp in place of this file).
#include "extras/extras_extension.h"
#include "plugin/module_extension.h"

ExtrasExtension& TheExtras() {
  static ExtrasExtension extras;
  return extras;
}

UtilityExtension* ModuleExtension() { return &TheExtras(); }
