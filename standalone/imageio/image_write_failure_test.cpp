// Failed writes: a message that names the file, no temporary left behind, and an existing
// file at the target untouched.
#include <gtest/gtest.h>

#include "standalone/imageio/image_file.h"
#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;
using WriteFailure = testing::ScratchFolder;

const std::vector<BMM_Color_64> kPixels(6, BMM_Color_64{1, 2, 3, 4});

TEST_F(WriteFailure, MissingFolderNamesTheFileAndLeavesNothing) {
  for (const char* format : {"png", "tif", "exr", "tga", "bmp", "jpg"}) {
    SCOPED_TRACE(format);
    const std::string path = Path("missing/x.") + format;
    std::string error;
    EXPECT_FALSE(WriteImageFile(path, format, kPixels.data(), 3, 2, {}, &error));
    EXPECT_EQ(error, testing::ErrorText(path, "cannot create file: No such file or directory"));
  }
  EXPECT_TRUE(FolderContents().empty());
}

// Each row fails after the temporary exists (bad setting) or at the rename (the target is
// a folder); the old content must survive and the temporary must go.
TEST_F(WriteFailure, ExistingTargetSurvivesAFailedWrite) {
  struct Case {
    const char* format;
    WriteOptions options;
    const char* problem;
  };
  WriteOptions badLevel, badQuality;
  badLevel.pngCompressionLevel = 10;
  badQuality.jpegQuality = 0;
  const Case cases[] = {
      {"png", badLevel, "PNG compression level 10 is not between 0 and 9"},
      {"jpg", badQuality, "JPEG quality 0 is not between 1 and 100"},
  };
  const testing::Bytes old = {'o', 'l', 'd'};
  std::size_t targets = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string path = Path(std::string("x.") + c.format);
    WriteBytes(path, old);
    std::string error;
    EXPECT_FALSE(WriteImageFile(path, c.format, kPixels.data(), 3, 2, c.options, &error));
    EXPECT_EQ(error, testing::ErrorText(path, c.problem));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderContents().size(), ++targets);  // the targets only
  }

  std::filesystem::create_directory(Path("folder.png"));
  std::string error;
  EXPECT_FALSE(WriteImageFile(Path("folder.png"), "png", kPixels.data(), 3, 2, {}, &error));
  EXPECT_EQ(error, testing::ErrorText(Path("folder.png"), "is a folder, not a file an image can be written to"));
  EXPECT_EQ(FolderContents().size(), 3u);  // x.png, x.jpg, folder.png: no temporary
}

TEST_F(WriteFailure, RequestsThatCannotBeWritten) {
  const std::string path = Path("x.png");
  struct Case {
    const char* format;
    const BMM_Color_64* pixels;
    int width, height;
    std::string message;
  };
  const Case cases[] = {
      {"gif", kPixels.data(), 3, 2, testing::ErrorText(path, "unknown image format \"gif\"")},
      {"", kPixels.data(), 3, 2, testing::ErrorText(path, "no image format given and none known for its extension")},
      {"png", nullptr, 3, 2, testing::ErrorText(path, "no pixels to write (3 x 2)")},
      {"png", kPixels.data(), 0, 2, testing::ErrorText(path, "no pixels to write (0 x 2)")},
      {"tga", kPixels.data(), 70000, 1, testing::ErrorText(path, "image too large for this format (70000 x 1; at most 65535 x 65535)")},
  };
  // The last row would read past kPixels if the size check came after encoding; it fails
  // first, so only 6 pixels are needed.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteImageFile(path, c.format, c.pixels, c.width, c.height, {}, &error));
    EXPECT_EQ(error, c.message);
  }
  EXPECT_TRUE(FolderContents().empty());
}

TEST_F(WriteFailure, UpperCaseAndLongFormatNamesAreAccepted) {
  for (const char* format : {"PNG", "tiff", "JPEG"}) {
    std::string error;
    EXPECT_TRUE(WriteImageFile(Path(std::string("x.") + format), format, kPixels.data(), 3, 2, {}, &error))
        << error;
  }
}

}  // namespace
}  // namespace standalone
