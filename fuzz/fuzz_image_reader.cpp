// Fuzz target for one image reader, chosen when it is built (MAPLOOM_FUZZ_READER: png,
// tiff, exr or stb). The reader is called directly, so every input reaches it whatever its
// first bytes; an image it answers must be whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "standalone/imageio/image_formats.h"

namespace {

constexpr standalone::ImageReader kReader =
#if MAPLOOM_FUZZ_READER_png
    standalone::ReadPngFile;
#elif MAPLOOM_FUZZ_READER_tiff
    standalone::ReadTiffFile;
#elif MAPLOOM_FUZZ_READER_exr
    standalone::ReadExrFile;
#else
    standalone::ReadStbFile;
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  standalone::fuzzing::InputFile input(data, size, ".img");
  standalone::ImageData image;
  std::string error;
  if (kReader(input.path(), size, &image, &error) &&
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    std::abort();
  return 0;
}
