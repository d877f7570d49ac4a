// The rasterisers restricted to bands of rows: for 1, 2, 3, 7 and 64 bands, drawing every
// line or triangle into each band (skipping those the band test rules out) gives exactly the
// image of one plain pass, overlaps and wrap mode included.
#include "raster/row_band_raster.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/line.h"
#include "raster/pixel_test_bitmap.h"
#include "raster/textured_triangle.h"
#include "standalone/runtime/memory_bitmap.h"

namespace {

using standalone::MemoryBitmap;

constexpr int kBandCounts[] = {1, 2, 3, 7, 64};

RowBand Band(int height, int band, int bands) {
  return RowBand{static_cast<int>(static_cast<long long>(height) * band / bands),
                 static_cast<int>(static_cast<long long>(height) * (band + 1) / bands)};
}

struct Image {
  explicit Image(int w, int h) : bitmap(MemoryBitmap::Create(w, h)) {}
  ~Image() { bitmap->DeleteThis(); }
  std::vector<BMM_Color_64> Pixels() const {
    return std::vector<BMM_Color_64>(bitmap->pixels(), bitmap->pixels() + bitmap->Width() * bitmap->Height());
  }
  MemoryBitmap* bitmap;
};

struct Line {
  int x0, y0, x1, y1;
};

// 61 x 37: lines crossing each other (each its own colour, so the order of overlapping
// writes shows), leaving the image on every side, starting outside it, wrapping more than
// once in wrap mode; exact diagonals and zero-length lines.
std::vector<Line> Lines() {
  std::vector<Line> lines = {{0, 0, 60, 36},   {60, 0, 0, 36},   {5, 5, 5, 5},     {3, 3, 9, 9},
                             {-5, 10, 70, 12}, {30, -8, 32, 45}, {10, 36, 10, 37}, {-130, -80, 200, 140},
                             {0, 0, 0, 0},     {59, 1, 61, 1},   {20, -1, 20, 2}};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(-10, 70), y(-10, 46), d(-12, 12);
  for (int i = 0; i < 400; ++i) {
    const int x0 = x(random), y0 = y(random);
    lines.push_back({x0, y0, x0 + d(random), y0 + d(random)});
  }
  return lines;
}

TEST(RowBandRaster, LinesInBandsMakeThePlainImage) {
  const int w = 61, h = 37;
  const std::vector<Line> lines = Lines();
  for (int wrap : {1, 0, kLineRepeat}) {
    Image plain(w, h);
    for (std::size_t i = 0; i < lines.size(); ++i)
      DrawLine(lines[i].x0, lines[i].y0, lines[i].x1, lines[i].y1, static_cast<int>(i),
               7 * static_cast<int>(i), 3, plain.bitmap, wrap);
    // The plain pass once more through the pixel calls (a host without storage access).
    Image plainByCalls(w, h);
    CallsOnlyBitmap plainCalls(plainByCalls.bitmap);
    for (std::size_t i = 0; i < lines.size(); ++i)
      DrawLine(lines[i].x0, lines[i].y0, lines[i].x1, lines[i].y1, static_cast<int>(i),
               7 * static_cast<int>(i), 3, &plainCalls, wrap);
    ASSERT_EQ(plainByCalls.Pixels(), plain.Pixels());
    for (int bands : kBandCounts) {
      // Through the bitmap, through the pixel calls, and into the storage asked once.
      for (int way : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << (wrap == kLineRepeat ? "repeat" : wrap ? "wrap" : "clip") << " mode, "
                                          << bands << " bands"
                                          << (way == 1 ? ", through the pixel calls" : way == 2 ? ", storage" : ""));
        Image banded(w, h);
        CallsOnlyBitmap bandedCalls(banded.bitmap);
        Bitmap* target = way == 1 ? static_cast<Bitmap*>(&bandedCalls) : banded.bitmap;
        const LineStorage storage = StorageOf(banded.bitmap);
        for (int k = 0; k < bands; ++k) {
          const RowBand band = Band(h, k, bands);
          for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (!LineMayTouchBand(l.y0, l.y1, h, wrap, band)) continue;
            const int r = static_cast<int>(i), g = 7 * static_cast<int>(i), b = 3;
            if (way == 2)
              DrawLineInBand(l.x0, l.y0, l.x1, l.y1,
                             BMM_Color_64{static_cast<WORD>(r & 0xFFFF), static_cast<WORD>(g & 0xFFFF),
                                          static_cast<WORD>(b), 0xFFFF},
                             storage, wrap, band);
            else
              DrawLineInBand(l.x0, l.y0, l.x1, l.y1, r, g, b, target, wrap, band);
          }
        }
        ASSERT_EQ(banded.Pixels(), plain.Pixels());
      }
    }
  }
}

// Triangles over a 53 x 41 image with a 13 x 11 texture: both windings, slivers, ones
// taller than several bands, ones reaching past the image (the bitmap refuses those
// pixels), vertex y on exact rows and half rows, perspective depths; overlapping, each with
// its own alpha.
std::vector<std::vector<TexVertex>> Triangles() {
  std::vector<std::vector<TexVertex>> t = {
      {{0, 0, 1, 0, 0}, {53, 0, 1, 1, 0}, {0, 41, 1, 0, 1}},
      {{2, 3.5f, 2, 0, 0}, {40, 3, 1, 1, 0.5f}, {20, 38.5f, 3, 0.5f, 1}},
      {{10, 10, 1, 0, 0}, {10.5f, 40, 1, 1, 1}, {10.2f, 0.5f, 1, 0.5f, 0.5f}},
      {{-20, -5, 1, 0, 0}, {80, 20, 1, 1, 0}, {30, 60, 1, 1, 1}},
      {{5, 5, 1, 0, 0}, {5, 30, 1, 0, 1}, {30, 5, 1, 1, 0}},  // clockwise: nothing
      {{1, 40, 1, 0, 0}, {52, 40.25f, 1, 1, 0}, {26, 40.5f, 1, 1, 1}},
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<float> x(-2, 55), y(-2, 43), z(0.5f, 4), uv(0, 1);
  for (int i = 0; i < 300; ++i) {
    std::vector<TexVertex> v(3);
    const float cx = x(random), cy = y(random);
    std::uniform_real_distribution<float> offset(-9, 9);
    for (auto& p : v) p = {cx + offset(random), cy + offset(random), z(random), uv(random), uv(random)};
    t.push_back(v);
  }
  return t;
}

TEST(RowBandRaster, TrianglesInBandsMakeThePlainImage) {
  const int w = 53, h = 41;
  Image texture(13, 11);
  for (int i = 0; i < 13 * 11; ++i)
    texture.bitmap->pixels()[i] = BMM_Color_64{static_cast<WORD>(i * 401), static_cast<WORD>(i * 97), 5, 9};
  const auto triangles = Triangles();
  Image plain(w, h);
  for (std::size_t i = 0; i < triangles.size(); ++i)
    DrawTexturedTriangle(plain.bitmap, triangles[i].data(), texture.bitmap, static_cast<int>(i) + 1);
  for (int bands : kBandCounts) {
    SCOPED_TRACE(::testing::Message() << bands << " bands");
    Image banded(w, h);
    for (int k = 0; k < bands; ++k) {
      const RowBand band = Band(h, k, bands);
      for (std::size_t i = 0; i < triangles.size(); ++i) {
        const RowBand rows = TriangleRows(triangles[i].data(), h);
        if (rows.last <= band.first || rows.first >= band.last) continue;
        DrawTexturedTriangleInBand(banded.bitmap, triangles[i].data(), texture.bitmap,
                                   static_cast<int>(i) + 1, band);
      }
    }
    ASSERT_EQ(banded.Pixels(), plain.Pixels());
  }
}

}  // namespace
