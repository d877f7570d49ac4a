// The studio's scene: its geometry for the views, and --watch, which loads the scene file
// again when it changes and says when it was deleted or could not be read.
#include "standalone/isolation/isolated_load.h"
#include "standalone/studio/scene_geometry.h"
#include "standalone/studio/studio_impl.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace standalone {

void Studio::Impl::PublishScene() {
  SceneGeometry geometry = BuildSceneGeometry(core_->root(), core_->GetTime());
  geometry.index["cameras"] = cameras_ ? cameras_->ViewsJson() : json::array();
  std::lock_guard lock(mutex_);
  sceneJson_ = geometry.index.dump();
  sceneBinary_ = std::move(geometry.binary);
}

void Studio::Impl::ReloadIfChanged() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastWatch_ < std::chrono::milliseconds(500)) return;
  lastWatch_ = now;
  const std::string name = fs::path(options.scenePath).filename().string();
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(options.scenePath, ec);
  if (ec) {
    // Gone (or moved): said once; the studio keeps the scene it has.
    if (sceneMissing_) return;
    sceneMissing_ = true;
    std::lock_guard lock(mutex_);
    sceneFile_ = {"missing",
                  "The scene file " + name + " was deleted or moved; the studio keeps the scene it loaded."};
    return;
  }
  if (time == sceneTime_ && !sceneMissing_) return;
  sceneMissing_ = false;
  sceneTime_ = time;

  // The new scene is built aside; only a complete one replaces the old. The old nodes stay
  // alive (the plug-in may remember one), out of the scene, so the plug-in sees its node
  // as deleted and the person picks again.
  SceneNode staging("staging");
  ImportReport report;
  std::string error;
  if (!LoadSceneIsolated(options.scenePath, staging, &report, &error, options.scene.textures(),
                         options.scene.importLimits)) {
    std::lock_guard lock(mutex_);
    sceneFile_ = {"failed", "The scene file " + name + " changed but could not be loaded (" + error +
                                "); the studio keeps the scene it had."};
    return;
  }
  // Its cameras too (a scene file's own, or --cameras again): offered to the plug-in only
  // with the new scene. "Project from cameras" is ticked when the scene gains photos; a
  // person's untick stays while it keeps them.
  auto cameras = std::make_unique<StudioCameras>();
  if (!cameras->Load(options.cameras, options.scenePath, options.scene, *core_, &error)) {
    std::lock_guard lock(mutex_);
    sceneFile_ = {"failed", "The scene file " + name + " changed but its cameras could not be loaded (" + error +
                                "); the studio keeps the scene it had."};
    return;
  }
  const bool gainedPhotos = cameras->projecting() && !(cameras_ && cameras_->projecting());
  cameras_ = std::move(cameras);
  if (core_->pickMode()) core_->ClearPickMode();
  while (core_->root().childCount() > 0) retired_.push_back(core_->root().Detach(core_->root().child(0)));
  while (staging.childCount() > 0) core_->root().Adopt(staging.Detach(staging.child(0)));
  picked_ = nullptr;
  startupWarnings_ = report.warnings;
  if (gainedPhotos && !cameras_->TickProjection(*core_, &error)) startupWarnings_.push_back(error);
  renderWarnings_.clear();
  importSaid_.clear();
  PublishScene();
  {
    std::lock_guard lock(mutex_);
    image_.state.stale = image_.state.version > 0;
    sceneFile_ = {"reloaded",
                  "The scene file " + name + " changed and was loaded again: pick the node again."};
  }
  PublishState();  // the stale mark is in the state before the page hears of the new scene
  events_.Publish("scene", json{{"reloaded", true}}.dump());
  events_.Publish("notice",
                  json{{"text", "The scene file changed and was loaded again: pick the node again."}}.dump());
}

}  // namespace standalone
