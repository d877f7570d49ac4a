// The module loader (dlopen), and the system's record of which file each loaded module
// came from (GetModuleFileNameA).
#include "standalone/runtime/module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <map>

namespace standalone {
namespace {

std::map<HINSTANCE, std::string>& ModuleFiles() {
  static std::map<HINSTANCE, std::string> files;
  return files;
}

std::string DlError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

// The utility panel's side of the host: closing the utility from the plug-in's side.
class PluginModule::PanelHost final : public IUtil {
 public:
  explicit PanelHost(PluginModule* module) : module_(module) {}
  void CloseUtility() override { module_->CloseUtility(); }

 private:
  PluginModule* module_;
};

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;

  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *error = path + ": cannot load the module: " + DlError();
    return nullptr;
  }

  // Find every export first, so that a module lacking some is reported with all the names.
  struct Export {
    const char* name;
    void* address;
  };
  Export exports[] = {{"LibDescription", nullptr}, {"LibNumberClasses", nullptr},
                      {"LibClassDesc", nullptr},   {"LibVersion", nullptr},
                      {"DllMain", nullptr},        {"HostModuleResources", nullptr}};
  std::string missing;
  for (Export& e : exports) {
    e.address = dlsym(handle, e.name);
    if (!e.address) missing += (missing.empty() ? "" : ", ") + std::string(e.name);
  }
  if (!missing.empty()) {
    dlclose(handle);
    *error = path + ": not a plug-in module: missing exports " + missing;
    return nullptr;
  }

  std::unique_ptr<PluginModule> module(new PluginModule);
  module->path_ = path;
  module->handle_ = handle;
  module->instance_ = static_cast<HINSTANCE>(handle);
  auto libDescription = reinterpret_cast<LibDescriptionFn>(exports[0].address);
  auto libNumberClasses = reinterpret_cast<LibNumberClassesFn>(exports[1].address);
  module->libClassDesc_ = reinterpret_cast<LibClassDescFn>(exports[2].address);
  auto libVersion = reinterpret_cast<LibVersionFn>(exports[3].address);
  module->entry_ = reinterpret_cast<DllMainFn>(exports[4].address);
  auto hostModuleResources = reinterpret_cast<HostModuleResourcesFn>(exports[5].address);

  // Resources and file name first: the entry function and every export may already ask
  // for strings or the module's location.
  module->resources_ = hostModuleResources();
  RegisterModuleResources(module->instance_, module->resources_);
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(path, ec);
  ModuleFiles()[module->instance_] = ec ? path : file.lexically_normal().string();

  if (!module->entry_(module->instance_, DLL_PROCESS_ATTACH, nullptr)) {
    // A refused attach gets no detach, as on Windows.
    module->entry_ = nullptr;
    module->Unload();
    *error = path + ": the module's entry function refused to attach";
    return nullptr;
  }

  const char* description = libDescription();
  module->description_ = description ? description : "";
  module->classCount_ = libNumberClasses();
  module->classDesc_ = module->libClassDesc_(0);
  module->version_ = libVersion();
  module->panelHost_ = std::make_unique<PanelHost>(module.get());
  return module;
}

PluginModule::PluginModule() = default;
PluginModule::~PluginModule() { Unload(); }

HWND PluginModule::OpenUtility(Core& core, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (openIn_) return panel_;
  if (!classDesc_) {
    *error = path_ + ": the module offers no class";
    return nullptr;
  }
  if (classDesc_->SuperClassID() != UTILITY_CLASS_ID) {
    *error = path_ + ": the module's class is not a utility";
    return nullptr;
  }
  utility_ = static_cast<UtilityObj*>(classDesc_->Create(FALSE));
  if (!utility_) {
    *error = path_ + ": the class descriptor created no utility";
    return nullptr;
  }

  SetCore(&core);
  const std::size_t pagesBefore = core.rollupPages().size();
  openIn_ = &core;
  utility_->BeginEdit(&core, panelHost_.get());
  // The utility's main page is the first it adds; pages after it are its own extra pages.
  if (core.rollupPages().size() <= pagesBefore || !core.rollupPages()[pagesBefore].window) {
    CloseUtility();
    *error = path_ + ": the utility added no panel page";
    return nullptr;
  }
  panel_ = core.rollupPages()[pagesBefore].window;
  return panel_;
}

void PluginModule::CloseUtility() {
  if (!openIn_ || !utility_) return;
  Core* core = openIn_;
  openIn_ = nullptr;  // first: EndEdit may come back here through IUtil
  panel_ = nullptr;
  utility_->EndEdit(core, panelHost_.get());
}

void PluginModule::Unload() {
  if (!handle_) return;
  CloseUtility();
  if (entry_) entry_(instance_, DLL_PROCESS_DETACH, nullptr);
  // The module's static objects are destroyed inside dlclose; they may still look up
  // their resources until then.
  void* handle = handle_;
  handle_ = nullptr;
  dlclose(handle);
  UnregisterModuleResources(instance_);
  ModuleFiles().erase(instance_);
  utility_ = nullptr;
  classDesc_ = nullptr;
  libClassDesc_ = nullptr;
  entry_ = nullptr;
  resources_ = nullptr;
}

}  // namespace standalone

DWORD GetModuleFileNameA(HINSTANCE module, char* buf, DWORD size) {
  if (!buf || size == 0) return 0;
  auto& files = standalone::ModuleFiles();
  auto it = files.find(module);
  if (it == files.end()) {
    buf[0] = '\0';
    return 0;
  }
  const std::string& file = it->second;
  if (file.size() >= size) {
    std::memcpy(buf, file.data(), size - 1);
    buf[size - 1] = '\0';
    return size;
  }
  std::memcpy(buf, file.c_str(), file.size() + 1);
  return static_cast<DWORD>(file.size());
}
