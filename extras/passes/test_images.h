// For the passes' tests: owned standalone bitmaps, pictures of them as text, and a bitmap
// that records which pixels a rasteriser writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "raster/pixel_test_bitmap.h"
#include "standalone/runtime/memory_bitmap.h"

namespace extras_test {

using standalone::MemoryBitmap;

struct DeleteBitmap {
  void operator()(MemoryBitmap* b) const { b->DeleteThis(); }
};
using Image = std::unique_ptr<MemoryBitmap, DeleteBitmap>;

inline Image MakeImage(int w, int h, BMM_Color_64 fill = {}) {
  Image image(MemoryBitmap::Create(w, h));
  for (int i = 0; i < w * h; ++i) image->pixels()[i] = fill;
  return image;
}

// A bitmap of w x h that remembers which of its pixels were written (inside the image).
class RecordingBitmap final : public PixelTestBitmap {
 public:
  RecordingBitmap(int w, int h) : w_(w), h_(h), written(static_cast<std::size_t>(w * h), 0) {}
  int Width() override { return w_; }
  int Height() override { return h_; }
  int GetPixels(int, int, int, BMM_Color_64*) override { return 0; }
  int PutPixels(int x, int y, int count, const BMM_Color_64*) override {
    int stored = 0;
    for (int i = 0; i < count; ++i)
      if (x + i >= 0 && x + i < w_ && y >= 0 && y < h_) {
        written[static_cast<std::size_t>(y * w_ + x + i)] = 1;
        ++stored;
      }
    return stored;
  }

 private:
  int w_, h_;

 public:
  std::vector<std::uint8_t> written;
};

// One character per pixel, row 0 first, from `glyph(x, y)`.
template <typename Glyph>
std::vector<std::string> Picture(int w, int h, Glyph glyph) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += glyph(x, y);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace extras_test
