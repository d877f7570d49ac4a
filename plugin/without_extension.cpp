// The module without an extension: the plug-in as written and nothing more (the build with
// -DMAPLOOM_EXTRAS=OFF links this file in place of extras/extras_module.cpp).
#include "plugin/module_extension.h"

UtilityExtension* ModuleExtension() { return nullptr; }
