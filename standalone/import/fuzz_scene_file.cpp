// libFuzzer target for scene import: the input is written to a file and loaded as a scene
// file (first byte even) or as an OBJ model (first byte odd), into a fresh scene.
// Build with clang: cmake -DCMAKE_CXX_COMPILER=clang++ ... --target maploom_fuzz_scene_file
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "standalone/import/load_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool model = data[0] & 1;
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("maploom-fuzz-" + std::to_string(getpid()) + (model ? ".obj" : ".json")))
                               .string();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  standalone::SceneNode root("root");
  standalone::ImportReport report;
  std::string error;
  standalone::LoadScene(path, root, &report, &error);
  std::remove(path.c_str());
  return 0;
}
