// One scene of `maploom render`, in the steps a user at the panel takes: load the scene,
// choose the node, open the plug-in's panel, plan the images (what they would hide, one per
// tile), set every control the options name, save each image through Pick Object and Save
// Image, and commit the images once nothing calls for holding them back.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "panel/panel_controls.h"
#include "standalone/cli/camera_render.h"
#include "standalone/cli/commands.h"
#include "standalone/cli/extras_options.h"
#include "standalone/cli/headless_pick.h"
#include "standalone/cli/image_plan.h"
#include "standalone/cli/interrupts.h"
#include "standalone/cli/message_policy.h"
#include "standalone/cli/node_choice.h"
#include "standalone/cli/panel_driver.h"
#include "standalone/cli/progress.h"
#include "standalone/cli/render_checks.h"
#include "standalone/cli/render_front_end.h"
#include "standalone/cli/scene_nodes.h"
#include "standalone/cli/texture_override.h"
#include "standalone/import/load_scene.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/memory_bitmap.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/runtime/window.h"

namespace standalone {
namespace {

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

// The warnings of one render: printed as they come (unless quiet), kept for --strict. In a
// batch the messages of many files meet on one standard error: each names its file.
class Warnings {
 public:
  Warnings(std::string prefix, bool quiet) : prefix_(std::move(prefix)), quiet_(quiet) {}
  void Say(const std::string& line) {
    const std::string named = prefix_.empty() || line.compare(0, prefix_.size(), prefix_) == 0 ? line : prefix_ + line;
    lines_.push_back(named);
    if (!quiet_) std::fprintf(stderr, "maploom: warning: %s\n", named.c_str());
  }
  // Lines said elsewhere (the plug-in's own warnings, printed as it showed them): kept only.
  void Keep(const std::string& line) { lines_.push_back(line); }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
  bool quiet_;
  std::vector<std::string> lines_;
};

class SceneRender {
 public:
  explicit SceneRender(const RenderOptions& requested);
  ~SceneRender() {
    module_.reset();
    InstallFrontEnd(nullptr);
    SetCore(nullptr);  // no dangling current core on any way out
  }
  int Run();

 private:
  bool LoadTheScene();
  bool LoadTheCameras();
  bool ChooseTheNode();
  bool OpenThePanel();
  bool PlanTheImages();
  bool SetTheControls();
  bool SaveEach();
  bool SaveOne(std::size_t i);
  int Commit();

  // A failure: said on standard error; the render ends with kExitFailed.
  bool Fail(const std::string& reason) {
    std::fprintf(stderr, "maploom: %s\n", reason.c_str());
    return false;
  }
  // The import's warnings wait for the checks of the node: a missing image the node uses is
  // said once, in the line that names the faces it leaves empty.
  void WarnImport(const std::vector<std::string>& said);
  std::function<void(const std::string&)> Warner() {
    return [this](const std::string& line) { warnings_.Say(line); };
  }

  RenderOptions options_;
  const std::string format_;
  MessagePolicy messages_;
  Warnings warnings_;
  Progress progress_;
  RenderFrontEnd frontEnd_;
  Core core_;
  ImportReport report_;
  NodeToPick node_;
  std::string label_;  // the node in messages
  LayoutChecks checks_;
  ImagePlan plan_;
  std::unique_ptr<PluginModule> module_;
  HWND panel_ = nullptr;
  CameraRender cameras_;  // calibrated cameras whose photos the bake projects, if any
  HeadlessPick pick_;     // the pick's picture, which nobody sees, drawn as cheaply as can be
};

// In a parallel batch the files' progress lines would cut into each other: the batch says
// when each file is done instead.
bool ShowsProgress(const RenderOptions& o) {
  const bool parallelBatch = o.batchIndex >= 0 && o.jobs > 1;
  return !o.quiet && !parallelBatch && isatty(STDERR_FILENO);
}

SceneRender::SceneRender(const RenderOptions& requested)
    : options_(requested),
      format_(OutputFormat(requested)),
      messages_(requested.yes || requested.splineBlending.value_or(false), requested.quiet),
      warnings_(requested.batchIndex >= 0 ? requested.scenePath + ": " : std::string(), requested.quiet),
      progress_(ShowsProgress(requested)),
      frontEnd_(messages_, progress_) {
  messages_.SetPrefix(warnings_.prefix());
}

int SceneRender::Run() {
  InstallInterruptHandlers();  // an interrupt removes the files being written
  ResetHostState();
  InstallFrontEnd(&frontEnd_);
  Host().recordStrokes = format_ == "svg";  // vector output keeps the strokes as lines
  Host().writeOptions = options_.write;
  SetCore(&core_);
  if (!LoadTheScene() || !LoadTheCameras() || !ChooseTheNode() || !OpenThePanel() || !PlanTheImages() ||
      !SetTheControls() || !SaveEach())
    return kExitFailed;
  return Commit();
}

void SceneRender::WarnImport(const std::vector<std::string>& said) {
  for (const std::string& w : report_.warnings)
    if (std::find(said.begin(), said.end(), w) == said.end()) warnings_.Say(w);
  report_.warnings.clear();
}

bool SceneRender::LoadTheScene() {
  progress_.Begin("Loading " + options_.scenePath);
  std::string error;
  const TextureSearch textures = options_.scene.textures();
  const bool loaded =
      options_.importInProcess
          ? LoadScene(options_.scenePath, core_.root(), &report_, &error, textures)
          : LoadSceneIsolated(options_.scenePath, core_.root(), &report_, &error, textures, options_.scene.importLimits);
  progress_.Done();
  if (loaded) return true;
  WarnImport({});
  return Fail(error);
}

// The cameras of --cameras or of the scene file, offered to the plug-in when they carry photos.
bool SceneRender::LoadTheCameras() {
  std::string error;
  if (cameras_.Load(options_, core_, progress_, &error)) return true;
  WarnImport({});
  return Fail(error);
}

// The node to pick: one of the scene's, or all the chosen ones merged into a new one.
bool SceneRender::ChooseTheNode() {
  std::string error;
  if (ChooseNodeToPick(core_.root(), options_, &node_, &error, Warner())) {
    label_ = "node " + Quoted(node_.name);
    return true;
  }
  WarnImport({});
  return Fail(error);
}

// What the image would hide, and the images to write.
bool SceneRender::PlanTheImages() {
  SceneNode& node = *node_.node;
  cameras_.AdjustOptions(options_);  // photos to project: the texture pass, whatever the material
  if (IsGeometric(node)) {
    std::string error;
    std::vector<std::string> overrideWarnings;
    if (!ApplyTextureOverrides(node, options_, &report_, &overrideWarnings, &error)) return Fail(error);
    for (const std::string& w : overrideWarnings) warnings_.Say(w);
    // Nothing to bake (a model without texture images): the wireframe of every face, as
    // --no-texture draws it, instead of only material ID 1's. --texture, and the options
    // that need the pass (--spline, --overlay-wireframe), keep it.
    if (!options_.textureMapTriangles.has_value() && !options_.splineBlending.value_or(false) &&
        !options_.overlayWireframe.value_or(false) && !HasBitmapTexture(node.material()))
      options_.textureMapTriangles = false;
    checks_ = CheckLayout(node, label_, options_);
    // A missing texture leaves its faces empty and, with the texture pass on, no wireframe
    // would show the layout: the wireframe goes over the image unless the user said no.
    if (checks_.missingTexture && !options_.overlayWireframe) options_.overlayWireframe = true;
    ApplyTemplateDefaults(node, &options_);
  }
  WarnImport(checks_.said);
  for (const std::string& w : checks_.warnings) warnings_.Say(w);
  std::string error;
  return (PlanImages(node, node_.name, label_, options_, &plan_, &error, Warner()) &&
          cameras_.Prepare(options_, node_.name, &error)) ||
         Fail(error);
}

// The plug-in, with its panel open. A module without the Extras page renders as written:
// the command line's own Extras defaults are left aside, and an Extras option is refused.
bool SceneRender::OpenThePanel() {
  std::string error;
  module_ = PluginModule::Load(options_.scene.module(), &error);
  if (!module_) return Fail(error);
  panel_ = module_->OpenUtility(core_, &error);
  if (!panel_) return Fail(error);
  options_.extras.pageOffered = FindExtrasPage(core_) != nullptr;
  return true;
}

// Every control the options name, set as a user would.
bool SceneRender::SetTheControls() {
  std::string error;
  if (!ApplyPanelOptions(panel_, options_, &error)) return Fail(error);
  if (!ApplyExtrasOptions(core_, node_.node, options_.extras, &error)) return Fail(error);
  if (!cameras_.TickProjection(core_, &error)) return Fail(error);
  if (!plan_.tiles.empty() && !TickClipLines(core_))
    return Fail("the plug-in module has no clip mode for the wireframe (the Extras page), which tiles need");
  progress_.WatchPlugin();
  return true;
}

bool SceneRender::SaveEach() {
  for (std::size_t i = 0; i < plan_.jobs.size(); ++i)
    if (!SaveOne(i)) return false;
  frontEnd_.SaveInto(nullptr, format_);
  std::string error;
  return cameras_.WriteOutputs(plan_.jobs.front().output.path(), &error) || Fail(error);
}

// Pick Object, then the node (the plug-in's own filter decides whether it can be picked);
// then Save Image, with the file dialog answered by -o.
bool SceneRender::SaveOne(std::size_t i) {
  ImageJob& job = plan_.jobs[i];
  frontEnd_.SaveInto(&job, format_);
  plan_.ShowTile(i, options_.channel.value_or(kPanelDefaults.channel));
  progress_.Begin("Drawing " + node_.name + (job.udim.empty() ? "" : ", tile " + job.udim));
  pick_.Before(panel_);
  ClickControl(panel_, kPickObjectButton);
  const bool picked = core_.PickNode(node_.node);
  progress_.Done();
  std::string error;
  if (!pick_.After(panel_, [this] { frontEnd_.CloseImageWindow(); }, &error)) return Fail(error);
  if (!picked) {
    core_.ClearPickMode();
    if (!core_.CanPlace(node_.node))
      return Fail("node " + Quoted(node_.name) + " cannot be picked: its world coordinates are not finite numbers");
    return Fail("node " + Quoted(node_.name) + " cannot be picked: it is not a geometric object with a render mesh");
  }

  const int madeBefore = Bitmaps().creationCount(), succeededBefore = frontEnd_.bitmapsMade();
  progress_.Begin("Saving " + (job.output.toStandardOutput() ? std::string("to standard output") : job.output.path()));
  ClickControl(panel_, kSaveImageButton);
  progress_.Done();

  if (const MessageBoxRecord* shown = messages_.FirstError())
    return Fail("the plug-in reported an error (" + shown->caption + "); no image written");
  if (!Host().errors.empty()) return Fail(NamingTarget(Host().errors.front(), job.output.pending(), job.output.path()));
  if (!job.output.written()) {
    // The output image could not be had: say how much memory was asked for.
    if (Bitmaps().creationCount() - madeBefore > frontEnd_.bitmapsMade() - succeededBefore) {
      const double w = options_.width.value_or(kPanelDefaults.width), h = options_.height.value_or(kPanelDefaults.height);
      return Fail("no image was written to " + Quoted(job.output.path()) + ": could not get " +
                  Bytes(w * h * sizeof(BMM_Color_64)) + " of memory for a " + std::to_string(int(w)) + " x " +
                  std::to_string(int(h)) + " image");
    }
    return Fail("no image was written to " + Quoted(job.output.path()));
  }
  if (job.empty)
    warnings_.Say("the image is empty" + (job.udim.empty() ? std::string() : " (tile " + job.udim + ")") +
                  ": not one pixel was drawn: " + checks_.emptyCause);
  return true;
}

// Every image renamed into place, unless a warning under --strict holds them all back.
int SceneRender::Commit() {
  // Closing the panel shows nothing; a process about to end skips it with the rest of the
  // teardown.
  if (!options_.exitWhenWritten) {
    module_->CloseUtility();
    module_.reset();
    plan_.RestoreMesh();
  }
  for (const std::string& w : messages_.Warnings()) warnings_.Keep(w);  // printed as the plug-in showed them
  const std::vector<std::string>& warnings = warnings_.lines();
  if (options_.strict && !warnings.empty()) {
    if (options_.quiet)
      for (const std::string& w : warnings) std::fprintf(stderr, "maploom: warning: %s\n", w.c_str());
    std::fprintf(stderr, "maploom: --strict: %zu %s; no image written\n", warnings.size(),
                 warnings.size() == 1 ? "warning" : "warnings");
    return kExitStrict;
  }
  std::string error;
  for (ImageJob& job : plan_.jobs)
    if (!job.output.Commit(&error)) return Fail(error), kExitFailed;
  if (!cameras_.Commit(&error)) return Fail(error), kExitFailed;
  if (options_.exitWhenWritten) {
    // Every image is renamed into place and synced, every message printed: what is left
    // is releasing memory, which the system does faster all at once.
    progress_.Done();
    std::fflush(nullptr);
    _exit(kExitWritten);
  }
  return kExitWritten;
}

}  // namespace

int RenderScene(const RenderOptions& options) { return SceneRender(options).Run(); }

}  // namespace standalone
