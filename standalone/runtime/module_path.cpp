// The plug-in module's default place, shared by the render command and the studio.
#include "standalone/runtime/module_path.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace standalone {

std::string DefaultModulePath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "MAPLOOM.dlu";
  fs::path beside = self.parent_path() / "MAPLOOM.dlu";
  fs::path installed = self.parent_path().parent_path() / "lib" / "maploom" / "MAPLOOM.dlu";
  return (fs::exists(beside, ec) || !fs::exists(installed, ec) ? beside : installed).string();
}

}  // namespace standalone
