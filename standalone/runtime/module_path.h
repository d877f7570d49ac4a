// Where the front ends look for the plug-in module when none is named.
#pragma once

#include <string>

namespace standalone {

// The plug-in module beside the program (a build tree), else where an installation puts it
// (<prefix>/bin/maploom, <prefix>/lib/maploom/MAPLOOM.dlu).
std::string DefaultModulePath();

}  // namespace standalone
