// maploom render: builds the scene, loads the plug-in module, opens its panel, sets the
// controls and picks the node as a user would, and saves through Save Image with the file
// dialog answered by -o. Succeeds only when the image was written and the plug-in showed no
// error.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

#include "standalone/cli/commands.h"
#include "standalone/cli/interrupts.h"
#include "standalone/cli/message_policy.h"
#include "standalone/cli/panel_driver.h"
#include "standalone/cli/progress.h"
#include "standalone/cli/scene_nodes.h"
#include "standalone/imageio/image_file.h"
#include "standalone/imageio/replace_file.h"
#include "standalone/import/load_scene.h"
#include "standalone/runtime/core.h"
#include "standalone/runtime/host_state.h"
#include "standalone/runtime/module_loader.h"
#include "standalone/runtime/window.h"

namespace fs = std::filesystem;

namespace standalone {
namespace {

constexpr int kPickObject = 1002;
constexpr int kSaveImage = 1003;

int Fail(const std::string& reason) {
  std::fprintf(stderr, "maploom: %s\n", reason.c_str());
  return 1;
}

// The module beside the program (a build tree), else where an installation puts it
// (<prefix>/bin/maploom, <prefix>/lib/maploom/MAPLOOM.dlu).
std::string DefaultModulePath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "MAPLOOM.dlu";
  fs::path beside = self.parent_path() / "MAPLOOM.dlu";
  fs::path installed = self.parent_path().parent_path() / "lib" / "maploom" / "MAPLOOM.dlu";
  return (fs::exists(beside, ec) || !fs::exists(installed, ec) ? beside : installed).string();
}

// Host errors about the file being written name it by its temporary name; the user
// knows it by the name given with -o.
std::string NamingTarget(std::string message, const fs::path& pending, const std::string& target) {
  const std::string hidden = pending.string();
  for (std::size_t at = message.find(hidden); at != std::string::npos; at = message.find(hidden, at + target.size()))
    message.replace(at, hidden.size(), target);
  return message;
}

}  // namespace

int RunRender(const RenderOptions& options) {
  const std::string format = FormatFromExtension(options.outputPath);
  if (format.empty())
    return Fail("cannot tell the image format of \"" + options.outputPath +
                "\": use .png, .tif, .tiff, .exr, .tga, .jpg or .bmp");

  // The host's bitmaps keep their sizes in 16 bits: a larger size would wrap around.
  for (const auto& [flag, side] : {std::pair{"--width", options.width}, std::pair{"--height", options.height}})
    if (side && *side > kMaxImageSide)
      return Fail(std::string(flag) + " " + std::to_string(*side) + " is too large: images are at most " +
                  std::to_string(kMaxImageSide) + " pixels on a side");

  InstallInterruptHandlers();  // an interrupt removes the files being written
  ResetHostState();
  MessagePolicy messages(options.yes || options.splineBlending.value_or(false));
  messages.Install();
  Host().writeOptions.pngCompressionLevel = options.pngLevel;
  Host().reportError = nullptr;  // host errors are read back below, once

  Progress progress(!options.quiet && isatty(STDERR_FILENO));
  Core core;
  SetCore(&core);
  struct CoreGuard {
    ~CoreGuard() { SetCore(nullptr); }
  } coreGuard;  // no dangling current core on any way out

  // The scene.
  progress.Begin("Loading " + options.scenePath);
  ImportReport report;
  std::string error;
  bool loaded = LoadScene(options.scenePath, core.root(), &report, &error);
  progress.Done();
  for (const std::string& w : report.warnings) std::fprintf(stderr, "maploom: warning: %s\n", w.c_str());
  if (!loaded) return Fail(error);

  std::string nodeName = options.nodeName;
  if (nodeName.empty() && !ChooseOnlyGeometricNode(core.root(), &nodeName, &error))
    return Fail(options.scenePath + ": " + error);
  if (!core.root().FindByName(nodeName) || nodeName == core.root().name())
    return Fail("no node \"" + nodeName + "\" in " + options.scenePath + "; nodes: " + ListNodeNames(core.root()));

  // A layout channel the mesh lacks draws only the background: say so, as nothing else will.
  if (auto* geom = dynamic_cast<GeomObject*>(core.root().FindByName(nodeName)->object())) {
    const int channel = options.channel.value_or(1);
    // An out-of-range channel is refused by the panel below, with its own message.
    if (channel >= 0 && channel < MAX_MESHMAPS && !geom->mesh().mapSupport(channel)) {
      std::string present;
      for (int ch = 0; ch < MAX_MESHMAPS; ++ch)
        if (geom->mesh().mapSupport(ch)) present += (present.empty() ? "" : ", ") + std::to_string(ch);
      std::fprintf(stderr, "maploom: warning: node \"%s\" has no map channel %d (%s); the image shows only the background\n",
                   nodeName.c_str(), channel, present.empty() ? "it has none" : ("it has " + present).c_str());
    }
  }

  // The plug-in, with its panel open.
  std::string modulePath = options.modulePath.empty() ? DefaultModulePath() : options.modulePath;
  std::unique_ptr<PluginModule> module = PluginModule::Load(modulePath, &error);
  if (!module) return Fail(error);
  HWND panel = module->OpenUtility(core, &error);
  if (!panel) return Fail(error);
  if (!ApplyPanelOptions(panel, options, &error)) return Fail(error);

  // Pick Object, then the node: the plug-in's own filter decides whether it can be picked.
  progress.WatchPlugin();
  progress.Begin("Drawing " + nodeName);
  ClickControl(panel, kPickObject);
  bool picked = core.PickNodeByName(nodeName);
  progress.Done();
  if (!picked) {
    core.ClearPickMode();
    return Fail("node \"" + nodeName + "\" cannot be picked: it is not a geometric object with a render mesh");
  }

  // Save Image, with the file dialog answered by -o.
  const fs::path target = options.outputPath;
  // The image is written under a short hidden name beside the target, so a failed or
  // refused render never leaves a file under the target's name.
  const fs::path pending = PendingPath(options.outputPath);
  RegisterTemporary(pending.string());
  struct PendingGuard {
    const fs::path& path;
    ~PendingGuard() { UnregisterTemporary(path.string()); }
  } pendingGuard{pending};
  Host().selectOutputFile = [&](BitmapInfo& info, const std::string&) {
    info.SetName(pending.string().c_str());
    info.SetDevice(format.c_str());
    return true;
  };
  progress.Begin("Saving " + options.outputPath);
  ClickControl(panel, kSaveImage);
  progress.Done();
  module->CloseUtility();
  module.reset();

  std::error_code ec;
  auto discard = [&] { fs::remove(pending, ec); };
  if (const MessageBoxRecord* shown = messages.FirstError()) {
    discard();
    return Fail("the plug-in reported an error (" + shown->caption + "); no image written");
  }
  if (!Host().errors.empty()) {
    discard();
    return Fail(NamingTarget(Host().errors.front(), pending, options.outputPath));
  }
  if (!fs::exists(pending, ec)) return Fail("no image was written to \"" + options.outputPath + "\"");
  std::string why;
  if (!RenameDurably(pending.string(), target.string(), &why)) {
    discard();
    return Fail("\"" + options.outputPath + "\": cannot write: " + why);
  }
  return 0;
}

}  // namespace standalone
