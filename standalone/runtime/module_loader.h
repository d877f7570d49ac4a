// Loading a plug-in module for real: open the module file, find its exports, register its
// resources, run its entry function, ask its descriptor for the utility and open that in
// the command panel, and undo all of it in reverse at unload.
#pragma once

#include <memory>
#include <string>

#include "host/core.h"
#include "host/resources.h"
#include "standalone/runtime/core.h"

namespace standalone {

class PluginModule {
 public:
  // Opens the module file at path (dlopen, every symbol bound now, none shared with other
  // modules), looks up LibDescription, LibNumberClasses, LibClassDesc, LibVersion, DllMain
  // and HostModuleResources, registers the module's resources and file name under its
  // instance handle, runs the entry function for attach and calls the four exports.
  // Answers null with *error set ("<path>: <what went wrong>") when the file cannot be
  // opened, an export is missing, or the entry function fails; nothing stays loaded then.
  static std::unique_ptr<PluginModule> Load(const std::string& path, std::string* error);

  // Unload().
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // What the exports answered at load.
  const std::string& path() const { return path_; }
  HINSTANCE instance() const { return instance_; }
  const std::string& description() const { return description_; }
  int classCount() const { return classCount_; }
  ULONG version() const { return version_; }
  ClassDesc* classDesc() const { return classDesc_; }  // LibClassDesc(0)

  // The exports themselves, for callers that check their answers.
  LibClassDescFn libClassDesc() const { return libClassDesc_; }
  DllMainFn entry() const { return entry_; }
  const ModuleResources* resources() const { return resources_; }

  // Creates the utility through the descriptor and opens it in core's command panel with
  // BeginEdit; makes core the current core (GetCOREInterface) first. Answers the panel's
  // window (the first page it adds), or null with *error set when the descriptor is not a
  // utility's, creation fails or no page was added. Opening an open utility answers its
  // panel again.
  HWND OpenUtility(Core& core, std::string* error);
  // EndEdit on the open utility; nothing when none is open.
  void CloseUtility();
  bool utilityOpen() const { return openIn_ != nullptr; }
  UtilityObj* utility() const { return utility_; }
  HWND panel() const { return panel_; }

  // Closes an open utility, runs the entry function for detach, unregisters the
  // resources and closes the module file, which destroys the module's static objects.
  // Safe to call twice.
  void Unload();

 private:
  class PanelHost;
  PluginModule();

  std::string path_;
  void* handle_ = nullptr;
  HINSTANCE instance_ = nullptr;
  std::string description_;
  int classCount_ = 0;
  ULONG version_ = 0;
  ClassDesc* classDesc_ = nullptr;
  LibClassDescFn libClassDesc_ = nullptr;
  DllMainFn entry_ = nullptr;
  const ModuleResources* resources_ = nullptr;
  UtilityObj* utility_ = nullptr;
  Core* openIn_ = nullptr;
  HWND panel_ = nullptr;
  std::unique_ptr<PanelHost> panelHost_;
};

}  // namespace standalone
