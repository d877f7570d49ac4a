// A plug-in module that crashes the process that loads it, for the tests of a batch whose
// renders end by a signal: its loading runs a constructor that raises SIGSEGV.
#include <signal.h>

namespace {
[[gnu::constructor]] void CrashOnLoad() { raise(SIGSEGV); }
}  // namespace
