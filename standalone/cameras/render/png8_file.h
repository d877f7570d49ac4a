// 8-bit PNG files for the test renderer's photos (the host's writers keep 16 bits): each
// 16-bit channel rounded to 8 bits (v / 257), written beside the target and renamed over it.
#pragma once

#include <string>
#include <vector>

#include "host/bitmap.h"

namespace standalone {

// Writes RGBA (withAlpha) or RGB; false with *error naming `path`, which is then untouched.
bool WritePng8(const std::string& path, const BMM_Color_64* pixels, int width, int height, bool withAlpha,
               std::string* error);

}  // namespace standalone
