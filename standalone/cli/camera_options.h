// The command line's options for calibrated cameras: what `maploom render` was asked to
// project, and where the projection's report and labels go.
#pragma once

#include <string>

#include "standalone/cameras/load_cameras.h"

namespace CLI {
class App;
}

namespace standalone {

struct CameraOptions {
  CameraSource source;     // --cameras PATH, --photos DIR, --camera-transform FILE
  std::string reportPath;  // --report FILE.json; may hold {stem} and {node}
  std::string labelsPath;  // --labels FILE.png; may hold {stem} and {node}
};

// Registers --cameras, --photos, --camera-transform, --report and --labels on `render`.
void AddCameraOptions(CLI::App* render, CameraOptions& options);

// Registers --cameras, --photos and --camera-transform alone (what `maploom studio` takes).
void AddCameraSourceOptions(CLI::App* command, CameraSource& source);

// Why the cameras' options cannot go together as given ("" when they can): --photos
// without --cameras.
std::string CameraSourceUsage(const CameraSource& source);

}  // namespace standalone
