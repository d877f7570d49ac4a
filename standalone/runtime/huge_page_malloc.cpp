// Restarting the program with glibc's huge-page tunable (see the header for why).
#include "standalone/runtime/huge_page_malloc.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace standalone {
namespace {

constexpr const char* kTunable = "glibc.malloc.hugetlb";

bool HugePagesOnRequestOnly() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(mode, text);
  return text.find("[madvise]") != std::string::npos;
}

bool Contains(const char* text, const char* part) { return text && std::strstr(text, part); }

}  // namespace

void RestartWithHugePageMalloc(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (Contains(tunables, kTunable)) return;  // set already (by the restart, or by the user)
  const char* choice = std::getenv("MAPLOOM_HUGE_PAGES");
  if (choice && std::strcmp(choice, "0") == 0) return;
  if (Contains(std::getenv("LD_PRELOAD"), "vgpreload")) return;
  if (!HugePagesOnRequestOnly()) return;
  std::string value = std::string(kTunable) + "=1";
  if (tunables && *tunables) value = std::string(tunables) + ":" + value;
  if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not restarted: go on without, and leave the environment as it was.
  if (tunables)
    setenv("GLIBC_TUNABLES", tunables, 1);
  else
    unsetenv("GLIBC_TUNABLES");
}

}  // namespace standalone
