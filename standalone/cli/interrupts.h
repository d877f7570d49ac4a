// Interrupts of the command line: SIGINT, SIGTERM and SIGHUP remove the temporary files
// being written (see standalone/imageio/replace_file.h) and end the program with the
// shell's code for the signal: 130, 143 and 129.
#pragma once

namespace standalone {

// Installs the handlers (once; later calls do nothing). A signal that arrives before the
// handlers ends the program as the default would.
void InstallInterruptHandlers();

// Adds a function the handler calls before it removes the temporaries and exits, such as
// ending a child process. It must be async-signal-safe. At most a few can be added; false
// when the table is full.
bool AddInterruptCleanup(void (*cleanup)());

}  // namespace standalone
