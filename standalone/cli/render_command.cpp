// maploom render: builds the scene, loads the plug-in module, opens its panel, sets the
// controls and picks the node as a user would, and saves through Save Image with the file
// dialog answered by -o. Succeeds only when the image was written and the plug-in showed no
// error; what the image alone would hide (a missing texture, a layout without area, an
// empty image) is said in one warning line each, and --strict makes each a failure.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "standalone/cli/commands.h"
#include "standalone/cli/interrupts.h"
#include "standalone/cli/message_policy.h"
#include "standalone/cli/output_file.h"
#include "standalone/cli/panel_driver.h"
#include "standalone/cli/progress.h"
#include "standalone/cli/render_checks.h"
#include "standalone/cli/scene_nodes.h"
#include "standalone/cli/udim_tiles.h"
#include "standalone/imageio/image_file.h"
#include "standalone/import/load_scene.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/memory_bitmap.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/runtime/window.h"

namespace fs = std::filesystem;

namespace standalone {
namespace {

constexpr int kPickObject = 1002;
constexpr int kSaveImage = 1003;

int Fail(const std::string& reason) {
  std::fprintf(stderr, "maploom: %s\n", reason.c_str());
  return kExitFailed;
}

int Usage(const std::string& reason) {
  std::fprintf(stderr, "maploom: %s\n", reason.c_str());
  return kExitUsage;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Host errors about the file being written name it by its pending name; the user knows it
// by the name given with -o.
std::string NamingTarget(std::string message, const std::string& pending, const std::string& target) {
  for (std::size_t at = message.find(pending); at != std::string::npos; at = message.find(pending, at + target.size()))
    message.replace(at, pending.size(), target);
  return message;
}

std::string Bytes(double bytes) {
  char text[64];
  if (bytes >= 1 << 30) std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1 << 30));
  else std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1 << 20));
  return text;
}

// The format of an output: --format, else the extension; "-" defaults to PNG.
std::string OutputFormat(const RenderOptions& options) {
  if (!options.format.empty()) return FormatFromExtension("x." + options.format);
  if (options.outputPath == "-") return "png";
  return FormatFromExtension(options.outputPath);
}

// The nodes the options name: the only geometric one, every named one (the first of a name
// several nodes share, which `warn` says), or all.
bool ChooseNodes(Core& core, const RenderOptions& options, std::vector<SceneNode*>* nodes, std::string* error,
                 const std::function<void(const std::string&)>& warn) {
  SceneNode& root = core.root();
  if (options.allNodes) {
    *nodes = GeometricNodes(root);
    if (nodes->empty()) *error = options.scenePath + ": the scene has no geometric node to draw";
    return !nodes->empty();
  }
  if (options.nodeNames.empty()) {
    SceneNode* only = ChooseOnlyGeometricNode(root, error);
    if (!only) {
      *error = options.scenePath + ": " + *error;
      return false;
    }
    nodes->push_back(only);
    return true;
  }
  for (const std::string& name : options.nodeNames) {
    SceneNode* node = root.FindByName(name);
    if (!node || node == &root) {
      *error = "no node " + Quoted(name) + " in " + options.scenePath + "; nodes: " + ListNodeNames(root);
      return false;
    }
    if (const int named = CountNodesNamed(root, name); named > 1)
      warn(std::to_string(named) + " nodes are named " + Quoted(name) +
           "; --node takes the first of them (--all-nodes takes every geometric node)");
    if (std::find(nodes->begin(), nodes->end(), node) == nodes->end()) nodes->push_back(node);
  }
  return true;
}

// The Extras page's "Lines at the image edge: clip" box: UDIM tiles draw in clip mode, so
// nothing of a neighbour's lines wraps in at the image edge. False when no page has it.
bool TickClipLines(Core& core) {
  constexpr int kClipLinesBox = 1508;  // control number of the Extras page's template
  for (const Core::RollupPage& page : core.rollupPages()) {
    HWND__* box = page.window ? FindControl(page.window, kClipLinesBox) : nullptr;
    if (!box) continue;
    if (!box->checked) ClickControl(page.window, kClipLinesBox);
    return box->checked;
  }
  return false;
}

// One image to draw: the node's mesh as it is, or one UDIM tile of it.
struct Job {
  std::string udim;  // empty without tiles
  OutputFile output;
  bool empty = false;  // not one pixel was drawn
};

}  // namespace

bool DescribeModule(const std::string& path, std::string* description, std::string* error) {
  std::unique_ptr<PluginModule> module = PluginModule::Load(path, error);
  if (!module) return false;
  *description = module->description();
  return true;
}

int RunRender(const RenderOptions& options, const std::vector<std::string>& args) {
  // Usage that cannot work, refused before anything is loaded.
  if (!options.format.empty() && FormatFromExtension("x." + options.format).empty())
    return Usage("--format: " + Quoted(options.format) + " is not an image format: use png, tif, exr, tga, jpg, bmp or svg");
  if (OutputFormat(options).empty())
    return Usage("cannot tell the image format of " + Quoted(options.outputPath) +
                 ": use .png, .tif, .tiff, .exr, .tga, .jpg, .bmp or .svg, or --format");
  const bool several = options.scenePaths.size() > 1;
  if (options.outputPath == "-" && (several || options.tiles != TileMode::None))
    return Usage("-o - writes one image to standard output: not several scene files or tiles");
  if (options.outputPath == "-" && isatty(STDOUT_FILENO))
    return Usage("-o - writes the image to standard output, which is a terminal here: pipe it or redirect it");
  if (several && !HasField(options.outputPath, "stem"))
    return Usage("several scene files need {stem} in -o, e.g. -o 'out/{stem}.png', so each has its own image");
  if (several && !HasField(options.outputPath, "node")) {
    // Two scene files of the same name in different folders would write one image.
    std::map<std::string, std::string> seen;
    for (const std::string& scene : options.scenePaths) {
      const std::string out = ExpandOutputPattern(options.outputPath, fs::path(scene).stem().string(), "", "");
      auto [it, added] = seen.emplace(out, scene);
      if (!added && it->second != scene)
        return Usage(Quoted(it->second) + " and " + Quoted(scene) + " would both write " + Quoted(out) +
                     ": give them different names or put more in -o");
    }
  }
  if (options.tiles == TileMode::None && HasField(options.outputPath, "udim"))
    return Usage("-o holds {udim}, which only --tiles udim fills");
  if (options.tiles == TileMode::Udim && !HasField(options.outputPath, "udim"))
    return Usage("--tiles udim writes one image per tile: put {udim} in -o, e.g. -o 'out/{stem}.{udim}.png'");
  if (options.allNodes && !options.nodeNames.empty()) return Usage("--all-nodes and --node exclude each other");
  if (options.batchIndex >= static_cast<int>(options.scenePaths.size()))
    return Usage("--batch-index " + std::to_string(options.batchIndex) + " names no scene file");

  if (several && options.batchIndex < 0) return RunBatch(options, args);
  RenderOptions one = options;
  one.scenePath = options.scenePaths[options.batchIndex < 0 ? 0 : static_cast<std::size_t>(options.batchIndex)];
  return RenderScene(one);
}

int RenderScene(const RenderOptions& requested) {
  RenderOptions options = requested;
  const std::string format = OutputFormat(options);

  InstallInterruptHandlers();  // an interrupt removes the files being written
  ResetHostState();
  Host().recordStrokes = format == "svg";  // vector output keeps the strokes as lines
  MessagePolicy messages(options.yes || options.splineBlending.value_or(false), options.quiet);
  // In a batch the messages of many files meet on one standard error: each names its file.
  const std::string scenePrefix = options.batchIndex >= 0 ? options.scenePath + ": " : std::string();
  messages.SetPrefix(scenePrefix);
  messages.Install();
  Host().writeOptions.pngCompressionLevel = options.pngLevel;
  Host().reportError = nullptr;  // host errors are read back below, once
  std::vector<std::string> warnings;
  auto warn = [&](const std::string& line) {
    const std::string named =
        scenePrefix.empty() || line.compare(0, scenePrefix.size(), scenePrefix) == 0 ? line : scenePrefix + line;
    warnings.push_back(named);
    if (!options.quiet) std::fprintf(stderr, "maploom: warning: %s\n", named.c_str());
  };

  // In a parallel batch the files' progress lines would cut into each other: the batch says
  // when each file is done instead.
  const bool parallelBatch = options.batchIndex >= 0 && options.jobs > 1;
  Progress progress(!options.quiet && !parallelBatch && isatty(STDERR_FILENO));
  Core core;
  SetCore(&core);
  struct CoreGuard {
    ~CoreGuard() { SetCore(nullptr); }
  } coreGuard;  // no dangling current core on any way out

  // The scene.
  progress.Begin("Loading " + options.scenePath);
  ImportReport report;
  std::string error;
  const TextureSearch textures{options.textureDirs, options.confine};
  bool loaded = options.importInProcess
                    ? LoadScene(options.scenePath, core.root(), &report, &error, textures)
                    : LoadSceneIsolated(options.scenePath, core.root(), &report, &error, textures, options.importLimits);
  progress.Done();
  // The import's warnings wait for the checks of the node below: a missing image the node
  // uses is said once, in the line that names the faces it leaves empty.
  auto warnImport = [&](const std::vector<std::string>& said) {
    for (const std::string& w : report.warnings)
      if (std::find(said.begin(), said.end(), w) == said.end()) warn(w);
    report.warnings.clear();
  };
  if (!loaded) {
    warnImport({});
    return Fail(error);
  }

  // The node to pick: one of the scene's, or all the chosen ones merged into a new one.
  std::vector<SceneNode*> nodes;
  if (!ChooseNodes(core, options, &nodes, &error, warn)) {
    warnImport({});
    return Fail(error);
  }
  if (nodes.size() > 1) {
    // A node without the layout channel has no place in a merged layout: left out, and said.
    const int channel = options.channel.value_or(1);
    std::vector<SceneNode*> withChannel;
    for (SceneNode* n : nodes) {
      auto* g = IsGeometric(*n) ? static_cast<GeomObject*>(n->object()) : nullptr;
      if (!g || g->mesh().mapSupport(channel)) withChannel.push_back(n);
    }
    if (!withChannel.empty() && withChannel.size() < nodes.size()) {
      for (SceneNode* n : nodes)
        if (std::find(withChannel.begin(), withChannel.end(), n) == withChannel.end())
          warn("node " + Quoted(n->name()) + " has no map channel " + std::to_string(channel) +
               " and is left out of the merged layout");
      nodes = withChannel;
    }
  }
  // Merged nodes are named by their names joined with '+', or for many by the first and a count.
  std::string nodeName = nodes[0]->name();
  for (std::size_t i = 1; i < nodes.size(); ++i) nodeName += "+" + nodes[i]->name();
  if (nodes.size() > 1 && (nodes.size() > 4 || nodeName.size() > 64))
    nodeName = nodes[0]->name() + "+" + std::to_string(nodes.size() - 1) + "more";
  SceneNode* node = nodes[0];
  if (nodes.size() > 1) {
    for (SceneNode* n : nodes)
      if (!IsGeometric(*n)) {
        warnImport({});
        return Fail("node " + Quoted(n->name()) + " cannot be merged: it is not a geometric object");
      }
    std::string name = nodeName;
    while (core.root().FindByName(name)) name += " (merged)";
    node = MergeNodes(core.root(), nodes, name);
  }
  const std::string label = "node " + Quoted(nodeName);

  // What the image would hide.
  LayoutChecks checks;
  if (IsGeometric(*node)) {
    // Nothing to bake (a model without texture images): the wireframe of every face, as
    // --no-texture draws it, instead of only material ID 1's. --texture, and the options
    // that need the pass (--spline, --overlay-wireframe), keep it.
    if (!options.textureMapTriangles.has_value() && !options.splineBlending.value_or(false) &&
        !options.overlayWireframe.value_or(false) && !HasBitmapTexture(node->material()))
      options.textureMapTriangles = false;
    checks = CheckLayout(*node, label, options);
    // A missing texture leaves its faces empty and, with the texture pass on, no wireframe
    // would show the layout: the wireframe goes over the image unless the user said no.
    if (checks.missingTexture && !options.overlayWireframe) options.overlayWireframe = true;
  }
  warnImport(checks.said);
  for (const std::string& w : checks.warnings) warn(w);

  // The images: one, or one per UDIM tile of the layout.
  GeomObject* geom = IsGeometric(*node) ? static_cast<GeomObject*>(node->object()) : nullptr;
  std::vector<Job> jobs;
  std::vector<UdimTile> tiles;
  Mesh whole;
  if (options.tiles == TileMode::Udim && geom) {
    const int channel = options.channel.value_or(1);
    long long outside = 0;
    tiles = SplitIntoUdimTiles(geom->mesh(), channel, &outside);
    if (outside > 0)
      warn(std::to_string(outside) + (outside == 1 ? " face" : " faces") + " of " + label +
           " lie outside the UDIM tiles (u from 0 to 10, v from 0) and are left out");
    if (tiles.empty()) return Fail(label + ": no face lies in a UDIM tile, so there is no image to write");
    whole = geom->mesh();
  }
  const std::string stem = fs::path(options.scenePath).stem().string();
  const std::size_t jobCount = tiles.empty() ? 1 : tiles.size();
  for (std::size_t i = 0; i < jobCount; ++i) {
    Job job;
    if (!tiles.empty()) job.udim = std::to_string(tiles[i].udim);
    const std::string path = ExpandOutputPattern(options.outputPath, stem, nodeName, job.udim);
    if (!job.output.Prepare(path, &error)) return Fail(error);
    jobs.push_back(std::move(job));
  }

  // The plug-in, with its panel open.
  std::string modulePath = options.modulePath.empty() ? DefaultModulePath() : options.modulePath;
  std::unique_ptr<PluginModule> module = PluginModule::Load(modulePath, &error);
  if (!module) return Fail(error);
  HWND panel = module->OpenUtility(core, &error);
  if (!panel) return Fail(error);
  if (!ApplyPanelOptions(panel, options, &error)) return Fail(error);
  if (!ApplyExtrasOptions(core, node, options.extras, &error)) return Fail(error);
  if (!tiles.empty() && !TickClipLines(core))
    return Fail("the plug-in module has no clip mode for the wireframe (the Extras page), which tiles need");

  progress.WatchPlugin();
  int bitmapsMade = 0;
  const auto showProgress = Host().onBitmapCreated;
  Host().onBitmapCreated = [&](int width, int height) {
    ++bitmapsMade;
    if (showProgress) showProgress(width, height);
  };
  Job* current = nullptr;
  Host().onImageWrite = [&](const BMM_Color_64* pixels, int width, int height) {
    // An SVG keeps the strokes as lines, not in the pixels: they count as drawn.
    if (current)
      current->empty = NothingDrawn(pixels, width, height) &&
                       !(Host().recordStrokes && !Host().strokeRecorder.strokes().empty());
  };

  for (std::size_t i = 0; i < jobs.size(); ++i) {
    Job& job = jobs[i];
    current = &job;
    if (!tiles.empty()) geom->mesh() = TileMesh(whole, options.channel.value_or(1), tiles[i]);

    // Pick Object, then the node: the plug-in's own filter decides whether it can be picked.
    progress.Begin("Drawing " + nodeName + (job.udim.empty() ? "" : ", tile " + job.udim));
    ClickControl(panel, kPickObject);
    bool picked = core.PickNode(node);
    progress.Done();
    if (!picked) {
      core.ClearPickMode();
      if (!core.CanPlace(node))
        return Fail("node " + Quoted(nodeName) + " cannot be picked: its world coordinates are not finite numbers");
      return Fail("node " + Quoted(nodeName) + " cannot be picked: it is not a geometric object with a render mesh");
    }

    // Save Image, with the file dialog answered by -o.
    Host().selectOutputFile = [&](BitmapInfo& info, const std::string&) {
      info.SetName(job.output.pending().c_str());
      info.SetDevice(format.c_str());
      return true;
    };
    const int madeBefore = Bitmaps().creationCount(), succeededBefore = bitmapsMade;
    progress.Begin("Saving " + (job.output.toStandardOutput() ? std::string("to standard output") : job.output.path()));
    ClickControl(panel, kSaveImage);
    progress.Done();

    if (const MessageBoxRecord* shown = messages.FirstError())
      return Fail("the plug-in reported an error (" + shown->caption + "); no image written");
    if (!Host().errors.empty())
      return Fail(NamingTarget(Host().errors.front(), job.output.pending(), job.output.path()));
    if (!job.output.written()) {
      // The output image could not be had: say how much memory was asked for.
      if (Bitmaps().creationCount() - madeBefore > bitmapsMade - succeededBefore) {
        const double w = options.width.value_or(640), h = options.height.value_or(480);
        return Fail("no image was written to " + Quoted(job.output.path()) + ": could not get " +
                    Bytes(w * h * sizeof(BMM_Color_64)) + " of memory for a " + std::to_string(int(w)) + " x " +
                    std::to_string(int(h)) + " image");
      }
      return Fail("no image was written to " + Quoted(job.output.path()));
    }
    if (job.empty)
      warn("the image is empty" + (job.udim.empty() ? std::string() : " (tile " + job.udim + ")") +
           ": not one pixel was drawn: " + checks.emptyCause);
  }
  current = nullptr;
  Host().onImageWrite = nullptr;
  // Closing the panel shows nothing; a process about to end skips it with the rest of the
  // teardown.
  if (!options.exitWhenWritten) {
    module->CloseUtility();
    module.reset();
    if (!tiles.empty()) geom->mesh() = std::move(whole);
  }

  for (const std::string& w : messages.Warnings()) warnings.push_back(w);  // printed as the plug-in showed them
  if (options.strict && !warnings.empty()) {
    if (options.quiet)
      for (const std::string& w : warnings) std::fprintf(stderr, "maploom: warning: %s\n", w.c_str());
    std::fprintf(stderr, "maploom: --strict: %zu %s; no image written\n", warnings.size(),
                 warnings.size() == 1 ? "warning" : "warnings");
    return kExitStrict;
  }
  for (Job& job : jobs)
    if (!job.output.Commit(&error)) return Fail(error);
  if (options.exitWhenWritten) {
    // Every image is renamed into place and synced, every message printed: what is left
    // is releasing memory, which the system does faster all at once.
    progress.Done();
    std::fflush(nullptr);
    _exit(kExitWritten);
  }
  return kExitWritten;
}

}  // namespace standalone
