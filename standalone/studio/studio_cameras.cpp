// The studio's calibrated cameras, through the command line's own camera loading and tick.
#include "standalone/studio/studio_cameras.h"

#include "standalone/cli/progress.h"
#include "standalone/cli/render_options.h"
#include "standalone/studio/camera_views.h"

namespace standalone {

bool StudioCameras::Load(const CameraSource& source, const std::string& scenePath, const SceneOptions& scene,
                         Core& core, std::string* error) {
  RenderOptions options;
  options.scenePath = scenePath;
  options.scene = scene;  // the photos decoded in a child under the import's limits, as render does
  options.cameras.source = source;
  Progress quiet(false);
  auto render = std::make_unique<CameraRender>();
  if (!render->Load(options, core, quiet, error)) return false;  // core is set only on success
  render_ = std::move(render);
  recorder_ = std::make_unique<ProjectionRecorder>();
  render_->cameraSet().SetProjectionSink(recorder_.get());
  core.SetPhotoCameras(render_->projecting() ? &render_->cameraSet() : nullptr);
  return true;
}

bool StudioCameras::TickProjection(Core& core, std::string* error) {
  return !projecting() || render_->TickProjection(core, error);
}

nlohmann::json StudioCameras::ViewsJson() {
  return render_ ? CameraViewsJson(render_->cameraSet()) : nlohmann::json::array();
}

std::optional<nlohmann::json> StudioCameras::TakeReport() {
  if (!recorder_ || !recorder_->reported()) return std::nullopt;
  nlohmann::ordered_json written =
      nlohmann::ordered_json::parse(ProjectionReportJson(*recorder_, render_->cameraSet(), ""));
  written.erase("image");  // the state's image is the image window's
  // The steps in the pass's order, which the state's (unordered) objects would not keep.
  nlohmann::json timings = nlohmann::json::array();
  for (const auto& [step, seconds] : written["timings"].items())
    timings.push_back({{"step", step}, {"seconds", seconds}});
  written.erase("timings");
  nlohmann::json report = nlohmann::json::parse(written.dump());
  report["timings"] = std::move(timings);
  recorder_ = std::make_unique<ProjectionRecorder>();
  render_->cameraSet().SetProjectionSink(recorder_.get());
  return report;
}

}  // namespace standalone
