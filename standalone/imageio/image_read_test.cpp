// Reading files made by other encoders (hand-built PNG and TIFF bytes), and refusing
// damaged ones with a message instead of crashing.
#include <gtest/gtest.h>

#include "standalone/imageio/image_file.h"
#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using testing::Bytes;
using testing::MakePng;
using testing::MakeTiff;
using testing::TiffFixture;
using testing::WriteBytes;
using ImageRead = testing::ScratchFolder;

ImageData Read(const std::string& path) {
  ImageData image;
  std::string error;
  EXPECT_TRUE(ReadImageFile(path, &image, &error)) << error;
  return image;
}

// Every row is 2 x 1 pixels (filter byte 0 first); expected values after widening.
TEST_F(ImageRead, PngColourTypesAndDepths) {
  struct Case {
    const char* name;
    int bitDepth, colorType;
    Bytes row;
    std::vector<std::pair<const char*, Bytes>> extra;
    BMM_Color_64 first, second;
  };
  const std::vector<Case> cases = {
      {"grey 8", 8, 0, {0, 0x00, 0x80}, {}, {0, 0, 0, 65535}, {0x8080, 0x8080, 0x8080, 65535}},
      {"grey 16", 16, 0, {0, 0x12, 0x34, 0xff, 0xfe}, {}, {0x1234, 0x1234, 0x1234, 65535}, {0xfffe, 0xfffe, 0xfffe, 65535}},
      {"grey 1", 1, 0, {0, 0x80}, {}, {65535, 65535, 65535, 65535}, {0, 0, 0, 65535}},
      {"grey+alpha 8", 8, 4, {0, 10, 0, 20, 255}, {}, {2570, 2570, 2570, 0}, {5140, 5140, 5140, 65535}},
      {"rgb 8", 8, 2, {0, 1, 2, 3, 4, 5, 6}, {}, {257, 514, 771, 65535}, {1028, 1285, 1542, 65535}},
      {"rgb 16", 16, 2, {0, 0, 1, 0, 2, 0, 3, 0xff, 0xff, 0x80, 0x00, 0x00, 0x01}, {},
       {1, 2, 3, 65535}, {65535, 0x8000, 1, 65535}},
      {"rgba 16", 16, 6, {0, 0xab, 0xcd, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4}, {},
       {0xabcd, 0, 0, 0}, {1, 2, 3, 4}},
      {"palette + tRNS", 8, 3, {0, 1, 0}, {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {128}}},
       {40 * 257, 50 * 257, 60 * 257, 65535}, {10 * 257, 20 * 257, 30 * 257, 128 * 257}},
      {"rgb 8 + tRNS colour", 8, 2, {0, 1, 2, 3, 4, 5, 6}, {{"tRNS", {0, 1, 0, 2, 0, 3}}},
       {257, 514, 771, 0}, {1028, 1285, 1542, 65535}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("a.png"), MakePng(2, 1, c.bitDepth, c.colorType, c.row, c.extra));
    const ImageData image = Read(Path("a.png"));
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, (std::vector<BMM_Color_64>{c.first, c.second}));
  }
}

// Two pixels side by side.
TEST_F(ImageRead, TiffGreyAndRgbLayouts) {
  struct Case {
    const char* name;
    TiffFixture tiff;
    BMM_Color_64 first, second;
  };
  const std::vector<Case> cases = {
      {"grey 8", {2, 1, 8, 1, 1, -1, false, {0, 255}}, {0, 0, 0, 65535}, {65535, 65535, 65535, 65535}},
      {"grey 8 white is zero", {2, 1, 8, 1, 0, -1, false, {0, 255}}, {65535, 65535, 65535, 65535}, {0, 0, 0, 65535}},
      {"grey 16 big-endian", {2, 1, 16, 1, 1, -1, true, {0x1234, 0xfedc}}, {0x1234, 0x1234, 0x1234, 65535}, {0xfedc, 0xfedc, 0xfedc, 65535}},
      {"grey+alpha 16", {2, 1, 16, 2, 1, 2, false, {100, 0, 200, 65535}}, {100, 100, 100, 0}, {200, 200, 200, 65535}},
      {"rgb 8", {2, 1, 8, 3, 2, -1, false, {1, 2, 3, 4, 5, 6}}, {257, 514, 771, 65535}, {1028, 1285, 1542, 65535}},
      {"rgb 16 big-endian", {2, 1, 16, 3, 2, -1, true, {1, 2, 3, 0xffff, 0x8000, 7}}, {1, 2, 3, 65535}, {65535, 0x8000, 7, 65535}},
      {"rgba 16 straight", {2, 1, 16, 4, 2, 2, false, {9, 8, 7, 0, 1, 2, 3, 4}}, {9, 8, 7, 0}, {1, 2, 3, 4}},
      {"rgba 16 unspecified extra", {2, 1, 16, 4, 2, 0, false, {9, 8, 7, 0, 1, 2, 3, 4}}, {9, 8, 7, 0}, {1, 2, 3, 4}},
      // Premultiplied: colour divided by alpha (16384 / 32768 of full is 32767.5, rounded
      // up), nothing left under alpha 0. 8-bit samples are widened before dividing.
      {"rgba 16 associated", {2, 1, 16, 4, 2, 1, false, {16384, 0, 32768, 32768, 5, 5, 5, 0}},
       {32768, 0, 65535, 32768}, {0, 0, 0, 0}},
      {"rgba 8 associated", {2, 1, 8, 4, 2, 1, false, {64, 0, 128, 128, 1, 1, 1, 0}},
       {32768, 0, 65535, 32896}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("a.tif"), MakeTiff(c.tiff));
    const ImageData image = Read(Path("a.tif"));
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels, (std::vector<BMM_Color_64>{c.first, c.second}));
  }
}

// Row 0 is the top row for every reader.
TEST_F(ImageRead, RowZeroIsTheTopRow) {
  WriteBytes(Path("a.png"), MakePng(1, 2, 8, 0, {0, 10, 0, 20}));
  WriteBytes(Path("a.tif"), MakeTiff({1, 2, 8, 1, 1, -1, false, {10, 20}}));
  for (const char* name : {"a.png", "a.tif"}) {
    const ImageData image = Read(Path(name));
    ASSERT_EQ(image.pixels.size(), 2u) << name;
    EXPECT_EQ(image.pixels[0].r, 10 * 257) << name;
    EXPECT_EQ(image.pixels[1].r, 20 * 257) << name;
  }
}

// Damaged and foreign files: each must fail with a message naming the file, and leave the
// image as it was.
TEST_F(ImageRead, DamagedFilesAreRefused) {
  const std::vector<BMM_Color_64> pixels(64 * 64, BMM_Color_64{1000, 2000, 3000, 4000});
  std::string error;
  for (const char* format : {"png", "tif", "exr", "jpg", "bmp", "tga"})
    ASSERT_TRUE(WriteImageFile(Path(std::string("good.") + format), format, pixels.data(), 64, 64, {}, &error)) << error;
  auto truncated = [&](const char* name, std::size_t keep) {
    Bytes b = testing::ReadBytes(Path(name));
    b.resize(std::min(keep, b.size()));
    return b;
  };
  // A valid 1 x 1 PNG header that claims 100000 x 100000 pixels: refused before any
  // allocation, not after trying to find 80 GB.
  const Bytes huge = MakePng(100000, 100000, 16, 6, Bytes(9, 0));
  const Bytes wide = MakeTiff({70000, 1, 8, 1, 1, -1, false, std::vector<std::uint16_t>(70000, 0)});

  struct Case {
    const char* name;
    Bytes bytes;
    const char* problem;  // start of the message after the file name
  };
  const std::vector<Case> cases = {
      {"empty.png", {}, "not an image file"},
      {"garbage.png", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a readable image"},
      {"cut-header.png", truncated("good.png", 20), "damaged PNG: the file ends early"},
      {"cut-data.png", truncated("good.png", 200), "damaged PNG: the file ends early"},
      {"huge.png", huge, "image too large (100000 x 100000"},
      {"wide.tif", wide, "image too large (70000 x 1"},
      {"cut.tif", truncated("good.tif", 100), "not a readable TIFF"},
      {"cut.exr", truncated("good.exr", 400), "cannot read EXR"},
      {"cut.jpg", truncated("good.jpg", 300), ""},
      {"cut.bmp", truncated("good.bmp", 100), ""},
      {"header-only.exr", truncated("good.exr", 4), "cannot read EXR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(c.name), c.bytes);
    ImageData image;
    image.width = 7;
    std::string message;
    EXPECT_FALSE(ReadImageFile(Path(c.name), &image, &message));
    const std::string prefix = testing::ErrorText(Path(c.name), c.problem);
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_EQ(image.width, 7);
  }
  ImageData image;
  EXPECT_FALSE(ReadImageFile(Path("none.png"), &image, &error));
  EXPECT_EQ(error, testing::ErrorText(Path("none.png"), "cannot open file: No such file or directory"));
}

// Files with bytes overwritten at random (fixed seeds) or cut anywhere: whatever a reader
// answers, it must not crash or read out of bounds (run under the sanitizers), and a
// refusal names the file. A success must hold a whole image.
TEST_F(ImageRead, CorruptedFilesNeverCrashTheReaders) {
  std::vector<BMM_Color_64> pixels(40 * 30);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = BMM_Color_64{static_cast<WORD>(i * 977), static_cast<WORD>(i * 31), 7, static_cast<WORD>(i)};
  std::uint32_t random = 12345;
  auto next = [&] { return random = random * 1664525u + 1013904223u; };
  for (const char* format : {"png", "tif", "exr", "jpg", "bmp", "tga"}) {
    SCOPED_TRACE(format);
    const std::string good = Path(std::string("good.") + format);
    std::string error;
    ASSERT_TRUE(WriteImageFile(good, format, pixels.data(), 40, 30, {}, &error)) << error;
    const Bytes original = testing::ReadBytes(good);
    for (int trial = 0; trial < 60; ++trial) {
      Bytes bytes = original;
      if (trial % 3 == 0) {
        bytes.resize(next() % bytes.size());
      } else {
        for (int k = 0; k < 1 + trial % 8; ++k) bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next() >> 24);
      }
      const std::string path = Path("bad");
      WriteBytes(path, bytes);
      ImageData image;
      std::string message;
      if (ReadImageFile(path, &image, &message))
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
      else
        EXPECT_EQ(message.rfind(testing::ErrorText(path, ""), 0), 0u) << message;
    }
  }
}

}  // namespace
}  // namespace standalone
