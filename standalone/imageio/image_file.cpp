// Placeholder until the format writers land: every request fails with a clear message.
#include "standalone/imageio/image_file.h"

namespace standalone {

std::string FormatFromExtension(const std::string&) { return ""; }

bool WriteImageFile(const std::string& path, const std::string&, const BMM_Color_64*, int, int,
                    const WriteOptions&, std::string* error) {
  if (error) *error = "\"" + path + "\": image writing is not available";
  return false;
}

bool ReadImageFile(const std::string& path, ImageData*, std::string* error) {
  if (error) *error = "\"" + path + "\": image reading is not available";
  return false;
}

}  // namespace standalone
