// The panel's help page: where it is, and opening it in the platform's browser.
#pragma once

#include <string>

#include "host/win.h"

// The address the Help button opens. Empty (the state at load) stands for the page shipped
// beside the module, "max4/maploomUtil/help.html" under the module's folder.
extern std::string HelpPageAddress;

// Where the installation puts the help page (<libdir>/maploom/max4/maploomUtil/help.html),
// for a module whose own file cannot be found; empty when there is no such place.
extern std::string InstalledHelpPage;

// The file:// address of the help page beside the module file; when the module's location
// cannot be had, that of the installed page if it exists; else empty.
std::string DefaultHelpPageAddress();

// Opens HelpPageAddress (or the default) with the platform's usual opener, the address as
// its one argument, owned by the host's main window. The opener's result is not examined.
// Without any address it opens nothing and tells the user where the page was looked for.
void OpenHelpPage(HWND owner);
