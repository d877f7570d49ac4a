// Fuzz target for scene import: the input is loaded as a scene file (first byte even) or
// as an OBJ model (first byte odd), into a fresh scene.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "standalone/import/load_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool model = data[0] & 1;
  standalone::fuzzing::InputFile input(data + 1, size - 1, model ? ".obj" : ".json");
  standalone::SceneNode root("root");
  standalone::ImportReport report;
  std::string error;
  standalone::LoadScene(input.path(), root, &report, &error);
  return 0;
}
