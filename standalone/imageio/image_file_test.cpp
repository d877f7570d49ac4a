// Image files written and read back: 16-bit PNG and TIFF exactly, EXR within what half
// floats hold, the 8-bit formats at 8-bit precision; straight alpha everywhere; the format
// named by an extension.
#include "standalone/imageio/image_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using testing::ScratchFolder;

// 37 x 61: odd sizes, several TIFF strips, a partial EXR band. Every channel differs, high
// and low bytes both vary, and pixel 0 is transparent with a colour, pixel 1 opaque black.
constexpr int kWidth = 37, kHeight = 61;

std::vector<BMM_Color_64> Pattern16() {
  std::vector<BMM_Color_64> p(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i)
    p[i] = BMM_Color_64{static_cast<WORD>(i * 7919u + 13), static_cast<WORD>(i * 104729u + 1),
                        static_cast<WORD>(65535 - i * 31u), static_cast<WORD>(i * 2654435761u >> 16)};
  p[0] = BMM_Color_64{65535, 1234, 257, 0};
  p[1] = BMM_Color_64{0, 0, 0, 65535};
  return p;
}

ImageData WriteAndRead(const std::string& path, const std::string& format,
                       const std::vector<BMM_Color_64>& pixels, const WriteOptions& options = {}) {
  std::string error;
  EXPECT_TRUE(WriteImageFile(path, format, pixels.data(), kWidth, kHeight, options, &error)) << error;
  ImageData image;
  EXPECT_TRUE(ReadImageFile(path, &image, &error)) << error;
  EXPECT_EQ(image.width, kWidth);
  EXPECT_EQ(image.height, kHeight);
  return image;
}

using RoundTrip = ScratchFolder;

TEST_F(RoundTrip, SixteenBitPngAndTiffAreExact) {
  const auto pixels = Pattern16();
  for (const char* format : {"png", "tif"}) {
    SCOPED_TRACE(format);
    const ImageData image = WriteAndRead(Path(std::string("a.") + format), format, pixels);
    ASSERT_EQ(image.pixels.size(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(image.pixels[i], pixels[i]) << "pixel " << i;
  }
}

TEST_F(RoundTrip, EveryPngSettingGivesTheSamePixels) {
  const auto pixels = Pattern16();
  struct Case { int level; bool sub; };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{9, true}, Case{6, false}}) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " sub " << c.sub);
    WriteOptions options;
    options.pngCompressionLevel = c.level;
    options.pngSubFilter = c.sub;
    EXPECT_EQ(WriteAndRead(Path("a.png"), "png", pixels, options).pixels, pixels);
  }
}

// Half floats keep 11 significant bits. A 16-bit value v comes back exactly when the half
// nearest v / 65535 lies within 0.5 / 65535 of it:
// - every v below 2048: there the halves are spaced 2^-16 or closer;
// - v = round(h * 65535) for a half h at or above 2^-5 (checked here over all of them).
// Other values come back within the half's rounding: |error| <= v * 2^-11 + 1.
TEST_F(RoundTrip, ExrIsExactWhereHalfCanHoldTheValue) {
  std::vector<WORD> exact;
  for (int v = 0; v < 2048; ++v) exact.push_back(static_cast<WORD>(v));
  for (int e = -5; e <= -1; ++e)
    for (int m = 1024; m < 2048; ++m)
      exact.push_back(static_cast<WORD>(std::lround(std::ldexp(m, e - 10) * 65535.0)));
  exact.push_back(65535);

  std::vector<BMM_Color_64> pixels(kWidth * kHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = BMM_Color_64{exact[i % exact.size()], exact[(i * 7 + 3) % exact.size()],
                             exact[(i * 13 + 5) % exact.size()], exact[(i * 31 + 11) % exact.size()]};
  pixels[0] = BMM_Color_64{65535, 1000, exact[3000], 0};  // colour kept under alpha 0
  EXPECT_EQ(WriteAndRead(Path("a.exr"), "exr", pixels).pixels, pixels);

  const auto any = Pattern16();
  const ImageData image = WriteAndRead(Path("b.exr"), "exr", any);
  for (std::size_t i = 0; i < any.size(); ++i) {
    const WORD in[4] = {any[i].r, any[i].g, any[i].b, any[i].a};
    const WORD out[4] = {image.pixels[i].r, image.pixels[i].g, image.pixels[i].b, image.pixels[i].a};
    for (int k = 0; k < 4; ++k)
      ASSERT_LE(std::abs(in[k] - out[k]), in[k] / 2048 + 1) << "pixel " << i << " channel " << k;
  }
}

// TGA and BMP keep 8-bit RGBA: what comes back is v rounded to v' / 257, times 257.
TEST_F(RoundTrip, EightBitFormatsKeepEightBitsAndAlpha) {
  const auto pixels = Pattern16();
  std::vector<BMM_Color_64> expected(pixels.size());
  auto q = [](WORD v) { return static_cast<WORD>(std::lround(v / 257.0) * 257); };
  for (std::size_t i = 0; i < pixels.size(); ++i)
    expected[i] = BMM_Color_64{q(pixels[i].r), q(pixels[i].g), q(pixels[i].b), q(pixels[i].a)};
  for (const char* format : {"tga", "bmp"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(WriteAndRead(Path(std::string("a.") + format), format, pixels).pixels, expected);
  }
}

// JPEG is lossy and has no alpha. Flat 8 x 8 blocks come back within a few levels (the
// tolerance, 3 of 255, covers the colour transform's rounding at quality 95); alpha reads
// as opaque.
TEST_F(RoundTrip, JpegKeepsFlatColoursAndDropsAlpha) {
  const BMM_Color_64 colours[3] = {{65535, 0, 0, 0}, {0, 32896, 65535, 65535}, {51400, 51400, 51400, 100}};
  std::vector<BMM_Color_64> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = colours[(y / 16 + x / 16) % 3];
  const ImageData image = WriteAndRead(Path("a.jpg"), "jpg", pixels);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (x % 16 < 4 || x % 16 > 11 || y % 16 < 4 || y % 16 > 11) continue;  // away from edges
      const BMM_Color_64 in = pixels[y * kWidth + x], out = image.pixels[y * kWidth + x];
      ASSERT_NEAR(out.r, in.r, 3 * 257) << x << "," << y;
      ASSERT_NEAR(out.g, in.g, 3 * 257) << x << "," << y;
      ASSERT_NEAR(out.b, in.b, 3 * 257) << x << "," << y;
      ASSERT_EQ(out.a, 65535);
    }
}

TEST(FormatFromExtension, NamesTheFormatCaseInsensitively) {
  const std::pair<const char*, const char*> cases[] = {
      {"out.png", "png"},   {"OUT.PNG", "png"},     {"a/b.c/x.tif", "tif"}, {"x.TIFF", "tif"},
      {"x.exr", "exr"},     {"x.tga", "tga"},       {"x.jpg", "jpg"},       {"x.JPEG", "jpg"},
      {"x.bmp", "bmp"},     {"x.tar.png", "png"},   {"x.gif", ""},          {"x", ""},
      {"x.", ""},           {"dir.png/x", ""},      {".png", ""},           {"", ""},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(FormatFromExtension(path), format) << path;
}

}  // namespace
}  // namespace standalone
