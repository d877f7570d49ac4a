// The panel's help page: where it is, and opening it in the platform's browser.
#pragma once

#include <string>

#include "host/win.h"

// The address the Help button opens. Empty (the state at load) stands for the page shipped
// beside the module, "max4/maploomUtil/help.html" under the module's folder.
extern std::string HelpPageAddress;

// The file:// address of the help page beside the module file; the maker's web page when
// the module's location cannot be had.
std::string DefaultHelpPageAddress();

// Opens HelpPageAddress (or the default) with the platform's usual opener, the address as
// its one argument, owned by the host's main window. The result is not examined.
void OpenHelpPage(HWND owner);
