// The studio's calibrated cameras: read as `maploom render` reads them (--cameras, --photos,
// --camera-transform, or a scene file's "cameras"), offered to the plug-in with "Project from
// cameras" ticked when they carry photos, described for the views, and each projection's
// report kept for the image it made.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "standalone/cameras/load_cameras.h"
#include "standalone/cameras/projection_record.h"
#include "standalone/cli/camera_render.h"
#include "standalone/cli/render_options.h"
#include "standalone/isolation/scene_options.h"
#include "standalone/runtime/core.h"

namespace standalone {

class StudioCameras {
 public:
  // Reads the cameras of `source`, else those of the scene file at `scenePath`, decodes their
  // photos (in a child process under `scene`'s import limits) and offers them to the plug-in
  // through `core` (or offers none, when no camera carries a photo). False with *error
  // naming the file; `core` is unchanged then.
  bool Load(const CameraSource& source, const std::string& scenePath, const SceneOptions& scene, Core& core,
            std::string* error);
  bool projecting() const { return render_ && render_->projecting(); }
  // Ticks the Extras page's "Project from cameras" when the cameras carry photos. False when
  // the module has no such control.
  bool TickProjection(Core& core, std::string* error);
  // What render sets for photos to project (none without them): the texture pass on and no
  // wireframe over it, unless `options` say otherwise.
  void AdjustOptions(RenderOptions& options) const {
    if (render_) render_->AdjustOptions(options);
  }

  // The cameras for the views (docs/studio-state.md, "The scene for the views").
  nlohmann::json ViewsJson();

  // The report of the projection the plug-in made since the last call, as the state shows
  // it (docs/studio-state.md, "projection": the --report file's figures, the timings as a
  // list in the pass's order), or nullopt when it made none; the next call hears only of a
  // later one.
  std::optional<nlohmann::json> TakeReport();

 private:
  std::unique_ptr<CameraRender> render_;
  std::unique_ptr<ProjectionRecorder> recorder_;  // the sink of the projection under way
};

}  // namespace standalone
