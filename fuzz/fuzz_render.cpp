// Fuzz target for a whole render: the input's first byte chooses panel settings (texture
// pass, all edges, ticks, open edges, map channel 1 or 2), the rest is a scene file; the
// scene is loaded, the plug-in module loaded and its panel driven as `maploom render`
// does, and a small PNG written to a temporary file.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "standalone/cli/commands.h"

// The module stays mapped between runs (the render unloads it each time): libFuzzer keeps
// reading the coverage counters it registered.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dlopen(MAPLOOM_MODULE, RTLD_NOW | RTLD_NODELETE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t settings = data[0];
  standalone::fuzzing::InputFile scene(data + 1, size - 1, ".json");
  const std::string output = scene.path() + ".png";

  standalone::RenderOptions options;
  options.scenePath = scene.path();
  options.outputPath = output;
  options.scene.modulePath = MAPLOOM_MODULE;
  options.width = 48;
  options.height = 32;
  options.quiet = true;
  options.importInProcess = true;  // the child's coverage would not reach the fuzzer
  options.yes = true;
  options.textureMapTriangles = (settings & 1) != 0;
  options.drawAllEdges = (settings & 2) != 0;
  options.tickMarks = (settings & 4) != 0;
  options.markOpenEdges = (settings & 8) != 0;
  options.channel = (settings & 16) ? 2 : 1;
  options.overlayWireframe = (settings & 32) != 0;
  standalone::RenderScene(options);
  std::remove(output.c_str());
  return 0;
}
