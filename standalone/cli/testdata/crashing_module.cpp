// A plug-in module that kills the process that loads it, for the tests of a batch whose
// renders end by a signal: its loading runs a constructor that raises SIGKILL, which no
// handler of the host or of a sanitizer can turn into an ordinary exit.
#include <signal.h>

namespace {
[[gnu::constructor]] void CrashOnLoad() { raise(SIGKILL); }
}  // namespace
