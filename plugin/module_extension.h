// What the module is built with beyond the plug-in as written: at most one extension of the
// utility (its pages, strings, dialog templates and render hooks), chosen at build time.
// With -DMAPLOOM_EXTRAS=ON (the default) it is the Extras (extras/extras_module.cpp); with
// OFF there is none (plugin/without_extension.cpp).
#pragma once

#include "panel/utility_extension.h"

// The module's extension, null for none. The same object on every call, alive until the
// module unloads.
UtilityExtension* ModuleExtension();
