// The image format table: every extension it lists is written by the format's writer and,
// where the format has a reader, read back by the reader its first bytes lead to; words
// and extensions name formats whatever their case.
#include "standalone/imageio/image_format_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using ImageFormatTable = testing::ScratchFolder;

TEST_F(ImageFormatTable, EveryListedExtensionIsWrittenAndReadBack) {
  // 3 x 2, opaque: every format keeps these values to within its depth.
  const std::vector<BMM_Color_64> pixels(6, BMM_Color_64{0x8080, 0x4040, 0xC0C0, 0xFFFF});
  for (const std::string& extension : ImageExtensions()) {
    SCOPED_TRACE(extension);
    const std::string path = Path("x" + extension);
    const ImageFormat* format = FindImageFormat(FormatFromExtension(path));
    ASSERT_NE(format, nullptr);
    std::string error;
    ASSERT_TRUE(WriteImageFile(path, FormatFromExtension(path), pixels.data(), 3, 2, {}, &error)) << error;
    ASSERT_GT(std::filesystem::file_size(path), 0u);
    if (!format->reader) continue;
    ImageData image;
    ASSERT_TRUE(ReadImageFile(path, &image, &error)) << error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_NEAR(image.pixels[5].r, 0x8080, 3 * 257);
    EXPECT_NEAR(image.pixels[5].b, 0xC0C0, 3 * 257);
  }
}

TEST(ImageFormatNames, WordsAndExtensionsNameOneFormat) {
  const std::pair<const char*, const char*> cases[] = {
      {"png", "png"}, {"PNG", "png"}, {"tiff", "tif"}, {"Tif", "tif"}, {"jpeg", "jpg"}, {"svg", "svg"},
      {"exr", "exr"}, {"gif", nullptr}, {"", nullptr}, {".png", nullptr}, {"pn", nullptr},
  };
  for (const auto& [word, name] : cases) {
    const ImageFormat* format = FindImageFormat(word);
    EXPECT_EQ(format ? format->name : std::string("(none)"), name ? name : "(none)") << word;
  }
}

}  // namespace
}  // namespace standalone
