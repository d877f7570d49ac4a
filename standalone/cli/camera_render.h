// The calibrated cameras of one `maploom render`: --cameras, --photos and --camera-transform
// (or a scene file's "cameras"), offered to the plug-in through the host; the Extras page's
// "Project from cameras" ticked when they carry photos; and the projection's report and
// labels (--report, --labels) written beside the image, committed with it.
#pragma once

#include <string>

#include "standalone/cameras/photo_camera_set.h"
#include "standalone/cameras/projection_record.h"
#include "standalone/cli/camera_options.h"
#include "standalone/cli/output_file.h"
#include "host/win.h"

namespace standalone {

class Core;
class Progress;
struct RenderOptions;

class CameraRender {
 public:
  // Reads the cameras and decodes their photos (options.cameras, else the scene file's),
  // and offers them to the plug-in through `core` when they carry photos. False with *error
  // when they cannot be read, or when --camera-transform, --report or --labels is given
  // without them. (--photos without --cameras, and --report or --labels with tiles, are
  // refused as usage before the render.)
  bool Load(const RenderOptions& options, Core& core, Progress& progress, std::string* error);
  // Whether the render projects photos.
  bool projecting() const { return cameras_.size() > 0; }
  // The cameras offered to the plug-in (empty when none carries a photo). A host that keeps
  // the report itself (the studio, per action) sets its own sink on them.
  PhotoCameraSet& cameraSet() { return cameras_; }

  // The options of a projecting render: the texture pass on and no wireframe over it,
  // unless the options say otherwise.
  void AdjustOptions(RenderOptions& options) const;
  // The report's and labels' output files, with the fields of -o filled as it has them.
  bool Prepare(const RenderOptions& options, const std::string& nodeName, std::string* error);
  // Ticks "Project from cameras" on the Extras page (whatever --as-written left). False when
  // the module has no such control.
  bool TickProjection(Core& core, std::string* error);
  // After the image is saved: the report and labels written under their pending names.
  // False when the plug-in reported nothing to write them from.
  bool WriteOutputs(const std::string& imagePath, std::string* error);
  // Moves them into place (after the images).
  bool Commit(std::string* error);

 private:
  PhotoCameraSet cameras_;
  ProjectionRecorder recorder_;
  OutputFile report_, labels_;
  bool wantReport_ = false, wantLabels_ = false;
};

}  // namespace standalone
