// For the line tests: a bitmap that records every write it is asked for, in order, inside
// the image or not: where it starts, how many pixels, and the first pixel's colour.
#pragma once

#include <ostream>
#include <vector>

#include "raster/pixel_test_bitmap.h"

struct Pt {
  int x, y;
  bool operator==(const Pt&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Pt& p) { return os << "(" << p.x << ", " << p.y << ")"; }

class RecordingBitmap final : public PixelTestBitmap {
 public:
  RecordingBitmap(int w, int h) : w_(w), h_(h) {}
  int Width() override { return w_; }
  int Height() override { return h_; }
  int GetPixels(int, int, int, BMM_Color_64*) override { return 0; }
  int PutPixels(int x, int y, int count, const BMM_Color_64* pixels) override {
    writes.push_back({x, y});
    counts.push_back(count);
    colours.push_back(pixels[0]);
    return 1;
  }

  std::vector<Pt> writes;
  std::vector<int> counts;
  std::vector<BMM_Color_64> colours;

 private:
  int w_, h_;
};
