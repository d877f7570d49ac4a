// The bake at pixel and texel centres: a quad over 0..1 baked at its texture's own size gives
// the texture back pixel for pixel, at awkward sizes too; the placement as written (kept for
// the plug-in) shifts columns by float rounding and never reaches the last column.
//
//   layout (0,1) +------+ (1,1)      two counter-clockwise triangles over the unit square,
//                | \  2 |            texture coordinates equal to the layout's, so every
//                |  1 \ |            pixel (i, j) should show texel (i, j)
//   layout (0,0) +------+ (1,0)
#include <gtest/gtest.h>

#include <memory>

#include "layout/bake_vertices.h"
#include "raster/textured_triangle.h"
#include "standalone/runtime/memory_bitmap.h"

namespace {

using standalone::MemoryBitmap;

// A texture whose every texel is different: (x, y, x + y, full).
std::unique_ptr<MemoryBitmap> NumberedTexture(int w, int h) {
  std::unique_ptr<MemoryBitmap> texture(MemoryBitmap::Create(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const BMM_Color_64 texel{static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(x + y), 0xFFFF};
      texture->PutPixels(x, y, 1, &texel);
    }
  return texture;
}

// Bakes the unit quad at the texture's size; answers the pixels that differ from the texture.
int PixelsDifferingFromTexture(MemoryBitmap* texture, bool texelCentres, int* undrawnInLastColumn) {
  const int w = texture->Width(), h = texture->Height();
  std::unique_ptr<MemoryBitmap> image(MemoryBitmap::Create(w, h));
  image->Fill(0, 0, 0, 0);
  TextureSource source;
  source.bitmap = texture;
  // Layout v up; texture v up too (the bake turns it over to count from the top row).
  const Point3 corners[2][3] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  for (const auto& triangle : corners) {
    TexVertex placed[3];
    EXPECT_TRUE(PlaceBakeFace(triangle, triangle, source, w, h, placed, texelCentres));
    DrawTexturedTriangle(image.get(), placed, texture, 0xFFFF);
  }
  int differing = 0;
  *undrawnInLastColumn = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BMM_Color_64 got{}, want{};
      image->GetPixels(x, y, 1, &got);
      texture->GetPixels(x, y, 1, &want);
      if (got.r != want.r || got.g != want.g || got.b != want.b || got.a != 0xFFFF) ++differing;
      if (x == w - 1 && got.a == 0) ++*undrawnInLastColumn;
    }
  return differing;
}

TEST(TexelAlignment, AQuadAtTheTexturesSizeGivesTheTextureBack) {
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{64, 64}, Size{37, 23}, Size{1, 1}, Size{2, 3}, Size{255, 7}, Size{641, 480}, Size{1024, 5}}) {
    SCOPED_TRACE(::testing::Message() << s.w << " x " << s.h);
    const std::unique_ptr<MemoryBitmap> texture = NumberedTexture(s.w, s.h);
    int undrawn = 0;
    EXPECT_EQ(PixelsDifferingFromTexture(texture.get(), true, &undrawn), 0);
    EXPECT_EQ(undrawn, 0);
  }
}

// The placement as written: the last column is never drawn and others show a neighbour.
TEST(TexelAlignment, ThePlacementAsWrittenMissesTheLastColumn) {
  const std::unique_ptr<MemoryBitmap> texture = NumberedTexture(64, 64);
  int undrawn = 0;
  EXPECT_GT(PixelsDifferingFromTexture(texture.get(), false, &undrawn), 64 * 30);
  EXPECT_EQ(undrawn, 64);
}

}  // namespace
