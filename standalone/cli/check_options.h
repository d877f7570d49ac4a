// What `maploom check` was asked for, its registration on the command line, and the check
// of its usage before anything is loaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standalone/isolation/scene_options.h"

namespace CLI {
class App;
}

namespace standalone {

struct CheckOptions {
  std::vector<std::string> scenePaths;  // every scene named; one process checks one of them
  std::string scenePath;                // the scene this process checks
  std::vector<std::string> nodeNames;   // empty: every geometric node
  bool json = false;
  std::optional<int> size, width, height, channel;
  std::string failOn;                   // --fail-on as given
  std::optional<double> minPadding;     // texels
  std::string density;                  // --density MIN:MAX as given
  bool udimTiles = false;
  std::string imagePath;                // --image: the check fill; may hold {stem}, {node}
  bool quiet = false;
  int jobs = 1;
  int batchIndex = -1;
  SceneOptions scene;  // texture folders, --confine, import limits and --module, as render has them
};

// Registers "check" with its options (the scene options as render has them) on the program.
CLI::App* AddCheckCommand(CLI::App& app, CheckOptions& options);

// maploom check: answers the exit status (0 nothing found, 3 a --fail-on check found
// something, 1 a file could not be checked, 2 bad usage). args: the command line after the
// program name, for a batch.
int RunCheck(const CheckOptions& options, const std::vector<std::string>& args);

}  // namespace standalone
