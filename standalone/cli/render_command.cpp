// maploom render: refuses usage that cannot work before anything is loaded, then renders
// one scene (render_scene.cpp) or runs a batch of several (batch.cpp).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#include "standalone/cli/commands.h"
#include "standalone/imageio/image_format_table.h"
#include "standalone/runtime/module_loader.h"

namespace fs = std::filesystem;

namespace standalone {
namespace {

// Prints the reason to standard error and returns kExitUsage, so a caller can report bad usage and
// leave in one return statement.
int Usage(const std::string& reason) {
  std::fprintf(stderr, "maploom: %s\n", reason.c_str());
  return kExitUsage;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Several scene files write one image each: two of the same name in different folders
// would write one image.
std::string SameOutputs(const RenderOptions& options) {
  // Maps each expanded output name to the first scene that claimed it. With -o out/{stem}.png,
  // a/car.obj and b/car.obj both expand to out/car.png, and the second one finds the name taken.
  std::map<std::string, std::string> seen;
  for (const std::string& scene : options.scenePaths) {
    const std::string out = ExpandOutputPattern(options.outputPath, fs::path(scene).stem().string(), "", "");
    // When the name is taken, emplace keeps the earlier scene, so the message can name both.
    auto [it, added] = seen.emplace(out, scene);
    if (!added && it->second != scene)
      return Quoted(it->second) + " and " + Quoted(scene) + " would both write " + Quoted(out) +
             ": give them different names or put more in -o";
  }
  return "";
}

// What makes the options unusable, "" when nothing does.
std::string UsageProblem(const RenderOptions& options) {
  // FormatFromExtension reads a file name, so the bare format is given a made-up one: "png" is
  // looked up as "x.png".
  if (!options.format.empty() && FormatFromExtension("x." + options.format).empty())
    return "--format: " + Quoted(options.format) + " is not an image format: use " + ImageFormatNames();
  // A bad --format has already been answered above, and "-" without --format counts as png, so an
  // empty result here comes from the extension of -o.
  if (OutputFormat(options).empty())
    return "cannot tell the image format of " + Quoted(options.outputPath) + ": use " + ImageFormatExtensions() +
           ", or --format";
  const bool several = options.scenePaths.size() > 1;
  if (options.outputPath == "-" && (several || options.tiles != TileMode::None))
    return "-o - writes one image to standard output: not several scene files or tiles";
  if (options.outputPath == "-" && isatty(STDOUT_FILENO))
    return "-o - writes the image to standard output, which is a terminal here: pipe it or redirect it";
  if (several && !HasField(options.outputPath, "stem"))
    return "several scene files need {stem} in -o, e.g. -o 'out/{stem}.png', so each has its own image";
  // Node names come from the loaded model, so a pattern with {node} cannot be expanded this early
  // and the comparison is left out.
  if (several && !HasField(options.outputPath, "node"))
    if (std::string same = SameOutputs(options); !same.empty()) return same;
  // Without tiles the field would have no value, and ExpandOutputPattern would leave the literal
  // text {udim} in the file name.
  if (options.tiles == TileMode::None && HasField(options.outputPath, "udim"))
    return "-o holds {udim}, which only --tiles udim fills";
  if (options.tiles == TileMode::Udim && !HasField(options.outputPath, "udim"))
    return "--tiles udim writes one image per tile: put {udim} in -o, e.g. -o 'out/{stem}.{udim}.png'";
  if (options.allNodes && !options.nodeNames.empty()) return "--all-nodes and --node exclude each other";
  // The cast keeps the comparison signed. Compared with an unsigned size, the default -1 would
  // turn into a huge number and every ordinary run would be refused. With three scenes, 0 to 2
  // pass.
  if (options.batchIndex >= static_cast<int>(options.scenePaths.size()))
    return "--batch-index " + std::to_string(options.batchIndex) + " names no scene file";
  if (std::string cameras = CameraSourceUsage(options.cameras.source); !cameras.empty()) return cameras;
  for (const auto& [flag, path] : {std::pair<std::string, std::string>{"--report", options.cameras.reportPath},
                                   {"--labels", options.cameras.labelsPath}}) {
    if (path.empty()) continue;
    if (options.tiles != TileMode::None) return flag + " writes one file, not one per UDIM tile: leave out --tiles";
    if (options.scenePaths.size() > 1 && !HasField(path, "stem"))
      return "several scene files need {stem} in " + flag + ", e.g. " + flag + " 'out/{stem}" +
             (flag == "--report" ? ".json'" : ".labels.png'") + ", so each has its own";
  }
  return "";
}

}  // namespace

// The module lives only for this call. Its description is copied into the caller's string before
// the module is released on return, and that string is left untouched when loading fails.
bool DescribeModule(const std::string& path, std::string* description, std::string* error) {
  std::unique_ptr<PluginModule> module = PluginModule::Load(path, error);
  if (!module) return false;
  *description = module->description();
  return true;
}

int RunRender(const RenderOptions& options, const std::vector<std::string>& args) {
  if (const std::string problem = UsageProblem(options); !problem.empty()) return Usage(problem);
  // Only a run with several scenes and no batch index starts the batch. A process given an index
  // falls through and renders its one scene, which keeps a batch from starting further batches.
  if (options.scenePaths.size() > 1 && options.batchIndex < 0) return RunBatch(options, args);
  RenderOptions one = options;
  // The default index -1 means a single scene, so the first entry is taken.
  one.scenePath = options.scenePaths[options.batchIndex < 0 ? 0 : static_cast<std::size_t>(options.batchIndex)];
  return RenderScene(one);
}

}  // namespace standalone
