// The calibrated cameras as the views draw them: each camera's name, photo, lens and pose as
// the host holds them (in the model's world), its colour in the label image, and the world
// geometry of its frustum (its centre, its optical axis and the rays through the photo's
// corners with the lens distortion undone), so that the page draws without a lens model.
#pragma once

#include <nlohmann/json.hpp>

#include "standalone/cameras/photo_camera_set.h"

namespace standalone {

// [{ "name", "photo", "projection": "perspective"|"orthographic", "width", "height",
//    "fx", "fy" | "ortho": [w, h], "cx", "cy", "distortion": [k1, k2, p1, p2], "R": [9],
//    "t": [3], "colour": "#rrggbb", "centre": [3], "axis": [3], "corners": [[3] x 4] }],
// in the cameras' order (the order of the projection's report). docs/studio-state.md says
// what each means.
nlohmann::json CameraViewsJson(PhotoCameraSet& cameras);

}  // namespace standalone
