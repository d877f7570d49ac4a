// The subcommands of maploom; each answers the process exit status (render_options.h).
#pragma once

#include <string>
#include <vector>

#include "standalone/cli/render_options.h"
#include "standalone/isolation/scene_options.h"

namespace standalone {

// maploom render. args are the command line after the program name, as given: a batch of
// several scene files runs maploom again on them, one process per file.
int RunRender(const RenderOptions& options, const std::vector<std::string>& args);

// One scene of a render (options.scenePath): load, pick, draw, warn, write.
int RenderScene(const RenderOptions& options);

// Several scene files: one maploom process per file (args plus --batch-index), at most
// options.jobs at once; one failure does not stop the others; a summary line; the exit
// status is the worst of them.
int RunBatch(const RenderOptions& options, const std::vector<std::string>& args);

// A batch of any command: its scene files, processes at once, and the words its progress and
// summary use for exit 0 and exit 3. With collectOutput each child's standard output is kept
// and printed whole, in file order, so that parallel children never mix their lines.
struct BatchRun {
  std::vector<std::string> scenePaths;
  int jobs = 1;
  bool quiet = false;
  bool collectOutput = false;
  const char* doneWord = "rendered";
  const char* strictWord = "refused by --strict";
};
int RunBatch(const BatchRun& options, const std::vector<std::string>& args);

struct InfoOptions {
  std::string scenePath;
  bool json = false;  // the same facts as JSON
  SceneOptions scene;  // texture folders, --confine and import limits, as the render has them
};
int RunInfo(const InfoOptions& options);

// Loads the module at path and answers its own description (LibDescription); false with
// *error when it cannot be loaded.
bool DescribeModule(const std::string& path, std::string* description, std::string* error);

}  // namespace standalone
