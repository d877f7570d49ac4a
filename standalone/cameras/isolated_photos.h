// Decoding the cameras' photos the safe way, as model images are: in a child process with the
// import's memory and time caps and no write access beyond the temporary folder. The child
// hands the decoded pixels back through a memory file, which this process maps read-only; the
// photos' bitmaps point into that mapping, so nothing is copied.
#pragma once

#include <string>
#include <vector>

#include "standalone/cameras/camera_spec.h"
#include "standalone/cameras/photo_camera_set.h"
#include "standalone/isolation/import_limits.h"

namespace standalone {

// As LoadPhotos (photo_files.h), run in a child under `limits` (0 in either field: 4 GB and
// 120 s). A crash, hang or runaway decode becomes one message ("photos: crashed while
// decoding (signal 11)"); the child's own failure comes back as its message. *set is
// unchanged on failure. The child is a fork: a caller that runs other threads (one of which
// may hold a lock the decoders need) decodes in its own process instead, as LoadPhotos.
bool LoadPhotosIsolated(const std::vector<PhotoCameraSpec>& specs, const std::vector<std::string>& folders,
                        ImportLimits limits, PhotoCameraSet* set, std::string* error);

}  // namespace standalone
