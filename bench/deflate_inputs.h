// The pictures the deflate benchmark compresses, and the rows the PNG writer makes of them:
// the two pictures of bench_images.h at 4096 x 4096, and every PNG in the folder named by
// MAPLOOM_DEFLATE_IMAGES (renders of real layouts: wireframes, bakes, spline blends).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_images.h"
#include "standalone/imageio/image_file.h"

namespace deflate_inputs {

struct Input {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<BMM_Color_64> pixels;
  std::vector<unsigned char> rows;  // as the writer deflates them
  std::size_t RowBytes() const { return 1 + std::size_t(width) * 8; }
};

// Rows as the writer deflates them: a filter byte (1, SUB) and the row's 16-bit samples
// big-endian, each byte less the byte one pixel (8 bytes) before it.
inline std::vector<unsigned char> SubFilteredRows(const std::vector<BMM_Color_64>& pixels, int width,
                                                  int height) {
  const std::size_t rowBytes = 1 + std::size_t(width) * 8;
  std::vector<unsigned char> out(rowBytes * height);
  std::vector<unsigned char> raw(std::size_t(width) * 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const BMM_Color_64& c = pixels[std::size_t(y) * width + x];
      const WORD samples[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; ++k) {
        raw[8 * x + 2 * k] = static_cast<unsigned char>(samples[k] >> 8);
        raw[8 * x + 2 * k + 1] = static_cast<unsigned char>(samples[k] & 0xFF);
      }
    }
    unsigned char* row = out.data() + rowBytes * y;
    row[0] = 1;
    for (std::size_t i = 0; i < raw.size(); ++i)
      row[1 + i] = static_cast<unsigned char>(raw[i] - (i >= 8 ? raw[i - 8] : 0));
  }
  return out;
}

inline std::vector<Input> LoadInputs() {
  std::vector<Input> inputs;
  for (bool noisy : {false, true}) {
    Input in;
    in.name = noisy ? "bench_baked" : "bench_wireframe";
    in.width = in.height = 4096;
    in.pixels = bench_images::MakeImage(noisy, 4096);
    inputs.push_back(std::move(in));
  }
  if (const char* folder = std::getenv("MAPLOOM_DEFLATE_IMAGES")) {
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
      if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      standalone::ImageData image;
      std::string error;
      if (!standalone::ReadImageFile(file.string(), &image, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        continue;
      }
      Input in;
      in.name = file.stem().string();
      in.width = image.width;
      in.height = image.height;
      in.pixels = std::move(image.pixels);
      inputs.push_back(std::move(in));
    }
  }
  for (Input& in : inputs) in.rows = SubFilteredRows(in.pixels, in.width, in.height);
  return inputs;
}

}  // namespace deflate_inputs
