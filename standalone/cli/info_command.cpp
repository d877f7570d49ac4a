// maploom info: what a scene holds, as the standalone host builds it from the file.
#include <cstdio>

#include "standalone/cli/commands.h"
#include "standalone/import/load_scene.h"
#include "standalone/import/scene_description.h"
#include "standalone/runtime/core.h"

namespace standalone {

int RunInfo(const std::string& scenePath) {
  Core core;
  ImportReport report;
  std::string error;
  bool loaded = LoadScene(scenePath, core.root(), &report, &error);
  for (const std::string& w : report.warnings) std::fprintf(stderr, "maploom: warning: %s\n", w.c_str());
  if (!loaded) {
    std::fprintf(stderr, "maploom: %s\n", error.c_str());
    return 1;
  }
  std::fputs(FormatSceneDescription(DescribeScene(core.root())).c_str(), stdout);
  return 0;
}

}  // namespace standalone
