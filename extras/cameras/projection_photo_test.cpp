// A photo in the pass's own form: which pixels are usable (alpha at least half, the mask
// non-zero), and the same samples whether the photo is kept in 8 or 16 bits, copied or
// borrowed from the host's 8-bit pixels.
#include <gtest/gtest.h>

#include <vector>

#include "extras/cameras/camera_view.h"

namespace {

// 2 x 2 photo:
//   (0, 0) alpha 0x8000        (1, 0) alpha 0x7fff
//   (0, 1) alpha 0xffff, mask 0 (1, 1) alpha 0xffff
TEST(ProjectionPhoto, UsablePixels) {
  const std::vector<BMM_Color_64> pixels = {
      {0, 0, 0, 0x8000}, {0, 0, 0, 0x7fff}, {0, 0, 0, 0xffff}, {0, 0, 0, 0xffff}};
  const std::vector<BMM_Color_64> mask = {
      {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0xffff, 0xffff, 0xffff}, {1, 0, 0, 0}};
  ProjectionPhoto p;
  ASSERT_TRUE(p.Assign({}, {}, 2, 2, pixels.data(), mask.data()));
  EXPECT_TRUE(p.Usable(0));
  EXPECT_FALSE(p.Usable(1));
  EXPECT_FALSE(p.Usable(2));
  EXPECT_TRUE(p.Usable(3));
  ASSERT_TRUE(p.Assign({}, {}, 2, 2, pixels.data(), nullptr));
  EXPECT_TRUE(p.Usable(2));
}

// Bytes times 257 are kept in 8 bits; one value that is not makes the photo 16-bit. Both give
// the pixel's own value at its centre and the bilinear mix between centres.
TEST(ProjectionPhoto, EightAndSixteenBitSampleAlike) {
  struct Case {
    WORD topRight;
    bool eightBit;
  };
  for (const Case c : {Case{200 * 257, true}, Case{200 * 257 + 1, false}}) {
    const std::vector<BMM_Color_64> pixels = {{10 * 257, 20 * 257, 30 * 257, 0xffff},
                                              {c.topRight, 0, 255 * 257, 0xffff},
                                              {0, 0, 0, 0xffff},
                                              {255 * 257, 255 * 257, 255 * 257, 0xffff}};
    ProjectionPhoto p;
    ASSERT_TRUE(p.Assign({}, {}, 2, 2, pixels.data(), nullptr));
    EXPECT_EQ(p.eightBit, c.eightBit);
    float rgb[3];
    SamplePhoto(p, 0.5, 0.5, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 10 * 257);
    EXPECT_FLOAT_EQ(rgb[2], 30 * 257);
    SamplePhoto(p, 1.5, 0.5, rgb);
    EXPECT_FLOAT_EQ(rgb[0], c.topRight);
    SamplePhoto(p, 1.0, 0.5, rgb);  // halfway between the top pixels
    EXPECT_FLOAT_EQ(rgb[0], (10 * 257 + c.topRight) / 2.0f);
    SamplePhoto(p, 1.0, 1.0, rgb);  // the middle of all four
    EXPECT_FLOAT_EQ(rgb[2], (30 + 255 + 0 + 255) * 257 / 4.0f);
  }
}

// The same 2 x 2 photo and mask as above in the host's 8-bit form, read in place: the same
// usable pixels (alpha 0x80 is half, 0x7f is not) and the same samples as the 16-bit copy.
TEST(ProjectionPhoto, BorrowedEightBitPixelsAreReadAsTheirCopy) {
  const std::vector<std::uint8_t> narrow = {10, 20, 30, 0x80, 200, 0, 255, 0x7f, 0, 0, 0, 0xff, 255, 255, 255, 0xff};
  const std::vector<std::uint8_t> narrowMask = {1, 0, 0, 0, 1, 0, 0, 0, 0, 255, 255, 255, 1, 0, 0, 0};
  std::vector<BMM_Color_64> wide, wideMask;
  for (std::size_t i = 0; i < 16; i += 4) {
    wide.push_back({static_cast<WORD>(narrow[i] * 257), static_cast<WORD>(narrow[i + 1] * 257),
                    static_cast<WORD>(narrow[i + 2] * 257), static_cast<WORD>(narrow[i + 3] * 257)});
    wideMask.push_back({static_cast<WORD>(narrowMask[i] * 257), 0, 0, 0});
  }
  for (const bool withMask : {true, false}) {
    ProjectionPhoto borrowed, copied;
    borrowed.Borrow({}, {}, 2, 2, narrow.data(), withMask ? narrowMask.data() : nullptr);
    ASSERT_TRUE(copied.Assign({}, {}, 2, 2, wide.data(), withMask ? wideMask.data() : nullptr));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(borrowed.Usable(i), copied.Usable(i)) << i << withMask;
    EXPECT_EQ(borrowed.Usable(2), !withMask);
    for (const double x : {0.5, 0.8, 1.0, 1.5})
      for (const double y : {0.5, 1.2}) {
        float a[3], b[3];
        SamplePhoto(borrowed, x, y, a);
        SamplePhoto(copied, x, y, b);
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(a[ch], b[ch]) << x << ", " << y;
      }
  }
}

}  // namespace
