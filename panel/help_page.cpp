// The help page: its address beside the module file (or, when the module's file is not
// known, the installed page), and opening it. The address goes to the shell's "open" as the
// document itself, so the platform's opener receives it as one argument and nothing of it
// is read by a command interpreter.
#include "panel/help_page.h"

#include <cstdio>

#include "host/core.h"
#include "plugin/module_state.h"

#ifndef MAPLOOM_INSTALLED_HELP_PAGE
#define MAPLOOM_INSTALLED_HELP_PAGE ""
#endif

std::string HelpPageAddress;
std::string InstalledHelpPage = MAPLOOM_INSTALLED_HELP_PAGE;

namespace {

constexpr const char* kPagePath = "max4/maploomUtil/help.html";

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// A local path as a file URL: forward slashes, a leading slash before a drive letter, and
// every byte outside the unreserved set percent-encoded, so spaces or '#' in a folder
// name cannot change what the address names.
std::string FileUrl(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string url = "file://";
  if (path.empty() || (path[0] != '/' && path[0] != '\\')) url += '/';
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
    if (c == '\\')
      url += '/';
    else if (plain)
      url += static_cast<char>(c);
    else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

// Without the module's folder the installed page serves, if there is one; else nothing.
std::string InstalledPageAddress() { return FileExists(InstalledHelpPage) ? FileUrl(InstalledHelpPage) : ""; }

}  // namespace

std::string DefaultHelpPageAddress() {
  char modulePath[4096];
  const DWORD length = GetModuleFileNameA(hInstance, modulePath, sizeof(modulePath));
  if (!hInstance || length == 0 || length >= sizeof(modulePath)) return InstalledPageAddress();
  std::string folder(modulePath, length);
  const std::size_t cut = folder.find_last_of("/\\");
  if (cut == std::string::npos) return InstalledPageAddress();
  folder.resize(cut + 1);
  return FileUrl(folder + kPagePath);
}

void OpenHelpPage(HWND owner) {
  if (HelpPageAddress.empty()) HelpPageAddress = DefaultHelpPageAddress();
  if (HelpPageAddress.empty()) {
    // Neither the module's folder nor an installed page: there is nothing to open, and the
    // user learns where the page was looked for.
    const std::string text =
        "The help page cannot be found: the plug-in's folder is unknown and there is no "
        "installed help page at\n" +
        (InstalledHelpPage.empty() ? std::string("(no installed location)") : InstalledHelpPage) + "\n";
    MessageBoxA(nullptr, text.c_str(), "Help", MB_OK);
    return;
  }
  ShellExecuteA(owner, "open", HelpPageAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
