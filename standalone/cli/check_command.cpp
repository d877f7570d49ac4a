// maploom check: loads the scene, opens the plug-in's panel with the Extras page's check
// fill, picks each node as a user would (the module's fill reports what it finds through
// the host's face report), then measures the rest of the layout on the host side and prints
// the report. One source of truth for flipped, overlapping and outside faces: the module.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "extras/passes/face_fill.h"
#include "panel/panel_controls.h"
#include "standalone/check/check_report.h"
#include "standalone/check/check_rules.h"
#include "standalone/cli/check_options.h"
#include "standalone/cli/commands.h"
#include "standalone/cli/extras_options.h"
#include "standalone/cli/message_policy.h"
#include "standalone/cli/output_file.h"
#include "standalone/cli/panel_driver.h"
#include "standalone/cli/progress.h"
#include "standalone/cli/scene_nodes.h"
#include "standalone/imageio/image_file.h"
#include "standalone/isolation/isolated_load.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/front_end.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/runtime/window.h"

namespace fs = std::filesystem;

namespace standalone {
namespace {

// The check's front end: the plug-in's message boxes go to the policy (errors are read back
// after each pick), and Save Image writes the --image file in hand.
class CheckFrontEnd final : public FrontEnd {
 public:
  explicit CheckFrontEnd(MessagePolicy& messages) : messages_(messages) {}
  int AnswerMessageBox(const MessageBoxRecord& box) override { return messages_.Answer(box); }
  bool SelectOutputFile(BitmapInfo& info, const std::string&) override {
    if (pending_.empty()) return false;
    info.SetName(pending_.c_str());
    info.SetDevice(format_.c_str());
    return true;
  }
  void SaveInto(const std::string& pending, const std::string& format) {
    pending_ = pending;
    format_ = format;
  }

 private:
  MessagePolicy& messages_;
  std::string pending_, format_;
};

int Say(int status, const std::string& reason) {
  std::fprintf(stderr, "maploom: %s\n", reason.c_str());
  return status;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// What the options ask, checked before anything is loaded.
struct CheckPlan {
  check::CheckSettings settings;
  unsigned failChecks = 0;
  int channel = 1;
};

int PlanCheck(const CheckOptions& o, CheckPlan* plan) {
  if (o.size && (o.width || o.height)) return Say(kExitUsage, "--size sets both sides: give it or --width/--height");
  plan->settings.width = o.size.value_or(o.width.value_or(1024));
  plan->settings.height = o.size.value_or(o.height.value_or(1024));
  plan->settings.udimTiles = o.udimTiles;
  plan->settings.minPadding = o.minPadding.value_or(0);
  plan->channel = o.channel.value_or(kPanelDefaults.channel);
  if (!o.density.empty()) {
    plan->settings.density = check::ParseDensityRange(o.density);
    if (!plan->settings.density)
      return Say(kExitUsage, "--density: " + Quoted(o.density) + " is not a range MIN:MAX of texels per world unit");
  }
  if (!o.failOn.empty()) {
    std::string error;
    const std::optional<unsigned> checks = check::ParseFailOn(o.failOn, &error);
    if (!checks) return Say(kExitUsage, "--fail-on: " + error);
    plan->failChecks = *checks;
    const bool all = o.failOn.find("all") != std::string::npos;
    // "all" takes the checks whose options are given; named ones need theirs.
    if (all) {
      if (!o.minPadding) plan->failChecks &= ~unsigned(check::kFailPadding);
      if (!plan->settings.density) plan->failChecks &= ~unsigned(check::kFailDensity);
      if (!o.udimTiles) plan->failChecks &= ~unsigned(check::kFailUdimBorder);
    }
    if ((plan->failChecks & check::kFailPadding) && !o.minPadding)
      return Say(kExitUsage, "--fail-on padding needs --min-padding TEXELS");
    if ((plan->failChecks & check::kFailDensity) && !plan->settings.density)
      return Say(kExitUsage, "--fail-on density needs --density MIN:MAX");
    if ((plan->failChecks & check::kFailUdimBorder) && !o.udimTiles)
      return Say(kExitUsage, "--fail-on udim-border needs --tiles udim");
  }
  const bool several = o.scenePaths.size() > 1;
  if (!o.imagePath.empty()) {
    if (FormatFromExtension(o.imagePath).empty() || o.imagePath == "-")
      return Say(kExitUsage, "--image: cannot tell the image format of " + Quoted(o.imagePath) +
                                 ": use .png, .tif, .tiff, .exr, .tga, .jpg or .bmp");
    if (several && !HasField(o.imagePath, "stem"))
      return Say(kExitUsage, "several scene files need {stem} in --image, e.g. --image 'out/{stem}.png'");
  }
  if (o.batchIndex >= static_cast<int>(o.scenePaths.size()))
    return Say(kExitUsage, "--batch-index " + std::to_string(o.batchIndex) + " names no scene file");
  return kExitWritten;
}

// The nodes to check: the named ones (each must be geometric), or every geometric node.
bool ChooseNodes(SceneNode& root, const CheckOptions& o, std::vector<SceneNode*>* nodes, std::string* error) {
  if (o.nodeNames.empty()) {
    *nodes = GeometricNodes(root);
    if (nodes->empty()) *error = o.scenePath + ": the scene has no geometric node to check";
    return !nodes->empty();
  }
  for (const std::string& name : o.nodeNames) {
    SceneNode* node = root.FindByName(name);
    if (!node || node == &root) {
      *error = "no node " + Quoted(name) + " in " + o.scenePath + "; nodes: " + ListNodeNames(root);
      return false;
    }
    if (!IsGeometric(*node)) {
      *error = "node " + Quoted(name) + " in " + o.scenePath + " is not a geometric object";
      return false;
    }
    if (std::find(nodes->begin(), nodes->end(), node) == nodes->end()) nodes->push_back(node);
  }
  return true;
}

// The panel set for the check: the layout of every face (no texture, no material filter) at
// the texture size, and the Extras page's check fill. False with *error when the module has
// no Extras page.
bool PreparePanel(Core& core, HWND panel, SceneNode* node, const CheckPlan& plan, std::string* error) {
  RenderOptions panelOptions;
  panelOptions.textureMapTriangles = false;
  panelOptions.useMatId = false;
  panelOptions.width = plan.settings.width;
  panelOptions.height = plan.settings.height;
  panelOptions.channel = plan.channel;
  if (!ApplyPanelOptions(panel, panelOptions, error)) return false;
  if (!FindExtrasPage(core)) {
    *error = "the plug-in module has no Extras, whose check fill finds the faces' problems: check needs a module "
             "built with them";
    return false;
  }
  ExtrasOptions fill;
  fill.given["fill"] = static_cast<int>(FaceFillMode::Check);
  return ApplyExtrasOptions(core, node, fill, error);
}

// The world positions of the node's mesh vertices.
std::vector<Point3> WorldVertices(Core& core, SceneNode* node, const Mesh& mesh) {
  const Matrix3 tm = node->GetObjectTM(core.GetTime());  // the time the plug-in renders at
  std::vector<Point3> world(static_cast<std::size_t>(mesh.getNumVerts()));
  for (int i = 0; i < mesh.getNumVerts(); ++i) world[static_cast<std::size_t>(i)] = tm.PointTransform(mesh.verts()[i]);
  return world;
}

struct NodeRun {
  Core& core;
  HWND panel;
  MessagePolicy& messages;
  CheckFrontEnd& frontEnd;
  Progress& progress;
  const CheckOptions& options;
  const CheckPlan& plan;
};

// Writes the check fill of the node (Save Image, the file dialog answered by --image).
bool SaveImage(const NodeRun& run, const std::string& nodeName, std::string* error) {
  OutputFile output;
  const std::string path =
      ExpandOutputPattern(run.options.imagePath, fs::path(run.options.scenePath).stem().string(), nodeName, "");
  if (!output.Prepare(path, error)) return false;
  run.frontEnd.SaveInto(output.pending(), FormatFromExtension(path));
  ClickControl(run.panel, kSaveImageButton);
  run.frontEnd.SaveInto("", "");
  if (!Host().errors.empty()) {
    *error = Host().errors.front();
    return false;
  }
  if (!output.written()) {
    *error = "no image was written to " + Quoted(path);
    return false;
  }
  return output.Commit(error);
}

// Picks the node (the module's check fill reports its findings), then measures the layout.
// Answers kExitWritten, kExitFailed with *error, or skips the node with a reason.
int CheckNode(const NodeRun& run, SceneNode* node, check::FileCheck* file, std::string* error) {
  auto* geom = static_cast<GeomObject*>(node->object());
  Mesh& mesh = geom->mesh();
  const int channel = run.plan.channel;
  if (!mesh.mapSupport(channel) || !mesh.mapFaces(channel)) {
    file->skipped.push_back({node->name(), "it has no map channel " + std::to_string(channel)});
    return kExitWritten;
  }
  Host().faceFindings.Clear();
  run.progress.Begin("Drawing the check fill of " + node->name());
  ClickControl(run.panel, kPickObjectButton);
  const bool picked = run.core.PickNode(node);
  run.progress.Done();
  if (!picked) {
    run.core.ClearPickMode();
    file->skipped.push_back({node->name(), run.core.CanPlace(node) ? "the plug-in cannot pick it"
                                                                  : "its world coordinates are not finite numbers"});
    return kExitWritten;
  }
  if (const MessageBoxRecord* shown = run.messages.FirstError()) {
    *error = "the plug-in reported an error (" + shown->caption + ") on node " + Quoted(node->name());
    return kExitFailed;
  }
  if (!run.options.imagePath.empty() && !SaveImage(run, node->name(), error)) return kExitFailed;
  const FaceFindingsRecorder& findings = Host().faceFindings;
  if (findings.reports() <= 0 || findings.findings().size() != static_cast<std::size_t>(mesh.getNumFaces())) {
    *error = "the plug-in module did not report what its check fill found on node " + Quoted(node->name()) +
             " (a module without the face report)";
    return kExitFailed;
  }
  const std::vector<Point3> world = WorldVertices(run.core, node, mesh);
  check::LayoutInput input;
  input.mapFaces = mesh.mapFaces(channel);
  input.faceCount = mesh.getNumFaces();
  input.mapVerts = mesh.mapVerts(channel);
  input.mapVertCount = mesh.getNumMapVerts(channel);
  input.faces = mesh.faces();
  input.worldVerts = world.data();
  input.vertCount = mesh.getNumVerts();
  input.findings = findings.findings().data();
  check::NodeCheck result;
  result.name = node->name();
  result.channel = channel;
  run.progress.Begin("Measuring " + node->name());
  const bool measured = check::CheckLayout(input, run.plan.settings, &result.report);
  run.progress.Done();
  if (!measured) {
    *error = "not enough memory to check node " + Quoted(node->name());
    return kExitFailed;
  }
  result.failing = check::FailingChecks(result.report, run.plan.failChecks);
  file->nodes.push_back(std::move(result));
  return kExitWritten;
}

int CheckScene(const CheckOptions& o, const CheckPlan& plan) {
  ResetHostState();
  MessagePolicy messages(true, true);
  CheckFrontEnd frontEnd(messages);
  InstallFrontEnd(&frontEnd);
  Core core;
  SetCore(&core);
  struct Guard {
    ~Guard() {
      SetCore(nullptr);
      InstallFrontEnd(nullptr);
    }
  } guard;  // no dangling core or front end on any way out

  // In a parallel batch the files' progress lines would cut into each other.
  Progress progress(!o.quiet && !(o.batchIndex >= 0 && o.jobs > 1) && isatty(STDERR_FILENO));
  ImportReport report;
  std::string error;
  progress.Begin("Loading " + o.scenePath);
  const bool loaded = LoadSceneIsolated(o.scenePath, core.root(), &report, &error, o.scene.textures(),
                                        o.scene.importLimits);
  progress.Done();
  if (!loaded) return Say(kExitFailed, error);
  if (!o.quiet)
    for (const std::string& w : report.warnings) std::fprintf(stderr, "maploom: warning: %s\n", w.c_str());
  std::vector<SceneNode*> nodes;
  if (!ChooseNodes(core.root(), o, &nodes, &error)) return Say(kExitFailed, error);
  if (!o.imagePath.empty() && nodes.size() > 1 && !HasField(o.imagePath, "node"))
    return Say(kExitUsage, "--image for several nodes needs {node}, e.g. --image 'out/{stem}.{node}.png'");

  std::unique_ptr<PluginModule> module = PluginModule::Load(o.scene.module(), &error);
  if (!module) return Say(kExitFailed, error);
  HWND panel = module->OpenUtility(core, &error);
  if (!panel || !PreparePanel(core, panel, nodes[0], plan, &error)) return Say(kExitFailed, error);
  Host().recordFaceFindings = true;

  check::FileCheck file;
  file.file = o.scenePath;
  file.settings = plan.settings;
  const NodeRun run{core, panel, messages, frontEnd, progress, o, plan};
  for (SceneNode* node : nodes)
    if (CheckNode(run, node, &file, &error) != kExitWritten) return Say(kExitFailed, o.scenePath + ": " + error);
  module->CloseUtility();
  const std::string out = o.json ? check::ReportJson(file) + "\n" : check::ReportTable(file);
  // A report that did not reach its reader (a full disk, a closed pipe) is a failure.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return Say(kExitFailed, o.scenePath + ": the report could not be written to standard output");
  for (const check::NodeCheck& n : file.nodes)
    if (!n.failing.empty()) return kExitStrict;
  return kExitWritten;
}

}  // namespace

int RunCheck(const CheckOptions& options, const std::vector<std::string>& args) {
  CheckPlan plan;
  if (const int status = PlanCheck(options, &plan); status != kExitWritten) return status;
  if (options.scenePaths.size() > 1 && options.batchIndex < 0) {
    BatchRun batch;
    batch.scenePaths = options.scenePaths;
    batch.jobs = options.jobs;
    batch.quiet = options.quiet;
    batch.collectOutput = true;
    batch.doneWord = "passed";
    batch.strictWord = "failed the checks";
    return RunBatch(batch, args);
  }
  CheckOptions one = options;
  one.scenePath = options.scenePaths[options.batchIndex < 0 ? 0 : static_cast<std::size_t>(options.batchIndex)];
  return CheckScene(one, plan);
}

}  // namespace standalone
