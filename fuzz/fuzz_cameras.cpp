// Fuzz target for the readers of calibrated cameras. By the first byte (mod 4), the rest is
// a cameras JSON file (0), a COLMAP text model (1: the cameras file, a zero byte, the images
// file), a COLMAP binary model (2: a little-endian 16-bit length of the cameras file, that
// file, the images file) or a camera transform (3).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "standalone/cameras/camera_json.h"
#include "standalone/cameras/camera_transform.h"
#include "standalone/cameras/colmap_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 4;
  ++data;
  --size;
  std::vector<standalone::PhotoCameraSpec> cameras;
  std::string error;
  if (kind == 0) {
    standalone::fuzzing::InputFile input(data, size, ".json");
    standalone::ReadCamerasJson(input.path(), &cameras, &error);
  } else if (kind == 3) {
    standalone::fuzzing::InputFile input(data, size, ".txt");
    standalone::Similarity s;
    standalone::ReadSimilarity(input.path(), &s, &error);
  } else {
    std::size_t first = 0, skip = 0;
    if (kind == 1) {
      while (first < size && data[first] != 0) ++first;
      skip = first < size ? 1 : 0;
    } else if (size >= 2) {
      first = std::min<std::size_t>(size - 2, data[0] | (std::size_t{data[1]} << 8));
      data += 2;
      size -= 2;
    }
    standalone::fuzzing::InputFile camerasFile(data, first, kind == 1 ? ".cameras.txt" : ".cameras.bin");
    standalone::fuzzing::InputFile imagesFile(data + first + skip, size - first - skip,
                                              kind == 1 ? ".images.txt" : ".images.bin");
    if (kind == 1)
      standalone::ReadColmapText(camerasFile.path(), imagesFile.path(), &cameras, &error);
    else
      standalone::ReadColmapBinary(camerasFile.path(), imagesFile.path(), &cameras, &error);
  }
  return 0;
}
