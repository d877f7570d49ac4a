// Photo bitmaps: an image of 8-bit values is kept in half the memory and reads back the same
// 16-bit pixels, one 16-bit value keeps the whole image in 16 bits; reads follow the host's
// bounds rule and writes change nothing.
#include "standalone/cameras/photo_bitmap.h"

#include <gtest/gtest.h>

namespace standalone {
namespace {

// 3 × 2 pixels; `odd` replaces one green value with one that is no 8-bit value times 257.
ImageData Image(bool odd) {
  ImageData image;
  image.width = 3;
  image.height = 2;
  for (int i = 0; i < 6; ++i)
    image.pixels.push_back({static_cast<WORD>(257 * (10 * i)), static_cast<WORD>(257 * (255 - i)),
                            static_cast<WORD>(257 * i), static_cast<WORD>(i == 4 ? 0 : 0xFFFF)});
  if (odd) image.pixels[5].g = 1000;
  return image;
}

TEST(PhotoBitmap, KeepsEightBitPhotosInHalfTheMemoryWithTheSamePixels) {
  for (const bool odd : {false, true}) {
    const ImageData original = Image(odd);
    ImageData taken = original;
    std::unique_ptr<PhotoBitmap> photo = PhotoBitmap::FromImage(std::move(taken));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->eightBit(), !odd);
    EXPECT_EQ(photo->bytes(), odd ? 6 * sizeof(BMM_Color_64) : 6 * 4u);
    EXPECT_EQ(photo->GetStorage() != nullptr, odd) << "64-bit storage only for a 16-bit photo";
    const unsigned char* narrow = photo->GetStorage8();
    ASSERT_EQ(narrow != nullptr, !odd) << "8-bit storage only for an 8-bit photo";
    for (std::size_t i = 0; narrow && i < 6; ++i) {
      const BMM_Color_64& p = original.pixels[i];
      EXPECT_EQ(narrow[4 * i] * 257, p.r);
      EXPECT_EQ(narrow[4 * i + 1] * 257, p.g);
      EXPECT_EQ(narrow[4 * i + 2] * 257, p.b);
      EXPECT_EQ(narrow[4 * i + 3] * 257, p.a);
    }
    EXPECT_EQ(photo->Width(), 3);
    EXPECT_EQ(photo->Height(), 2);
    for (int y = 0; y < 2; ++y) {
      BMM_Color_64 row[3];
      ASSERT_EQ(photo->GetPixels(0, y, 3, row), 3);
      for (int x = 0; x < 3; ++x) EXPECT_EQ(row[x], original.pixels[static_cast<std::size_t>(y * 3 + x)]) << odd;
    }
  }
}

TEST(PhotoBitmap, ReadsStayInsideAndWritesChangeNothing) {
  std::unique_ptr<PhotoBitmap> photo = PhotoBitmap::FromImage(Image(false));
  const BMM_Color_64 marker{1, 2, 3, 4};
  struct Case {
    int x, y, count, read;
  };
  for (const Case& c : std::vector<Case>{{2, 1, 5, 1}, {1, 0, 2, 2}, {3, 0, 1, 0}, {-1, 0, 2, 0}, {0, 2, 1, 0}, {0, 0, 0, 0}}) {
    BMM_Color_64 buffer[5] = {marker, marker, marker, marker, marker};
    EXPECT_EQ(photo->GetPixels(c.x, c.y, c.count, buffer), c.read) << c.x << ", " << c.y << " x " << c.count;
    EXPECT_EQ(buffer[c.read], marker) << "nothing past what was read";
  }
  const BMM_Color_64 white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  EXPECT_EQ(photo->PutPixels(0, 0, 1, &white), 0);
  EXPECT_EQ(photo->Fill(0, 0, 0, 0), 0);
  BMM_Color_64 p;
  photo->GetPixels(0, 0, 1, &p);
  EXPECT_EQ(p, Image(false).pixels[0]);
}

}  // namespace
}  // namespace standalone
