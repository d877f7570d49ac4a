// Texture path lookup over the forms model files write, in one folder tree:
//   model/            <- the model file's folder
//     image1.jpg
//     maps/Wood.PNG
//   shared/x.tga
#include "standalone/import/texture_path.h"

#include <gtest/gtest.h>

#include "standalone/import/import_test_support.h"

namespace standalone {
namespace {

class TexturePath : public testing::ImportFolder {};

TEST_F(TexturePath, ResolvesTheFormsFilesWrite) {
  const std::string image1 = Write("model/image1.jpg", "x");
  const std::string wood = Write("model/maps/Wood.PNG", "x");
  const std::string shared = Write("shared/x.tga", "x");
  const std::filesystem::path folder = folder_ / "model";
  struct Case {
    std::string named;
    std::string want;  // "" for not found
  };
  const std::vector<Case> cases = {
      {"image1.jpg", image1},
      {"IMAGE1.JPG", image1},
      {".\\image1.jpg", image1},
      {"./image1.jpg", image1},
      {"//image1.jpg", image1},
      {"maps\\wood.png", wood},
      {"MAPS/WOOD.png", wood},
      {"..\\shared\\x.tga", shared},
      {"../SHARED/X.TGA", shared},
      {"C:\\Users\\artist\\textures\\image1.jpg", image1},  // another machine: the base name here
      {"D:image1.jpg", image1},
      {"/nowhere/at/all/Image1.jpg", image1},
      {"\\..\\shared\\x.tga", shared},  // rooted on the exporting machine, written near the model
      {"\\maps\\Wood.png", wood},
      {"C:\\maps\\wood.png", wood},
      {"\\..\\shared\\missing.tga", ""},
      {"file://" + image1, image1},
      {"image1.jpg ", image1},
      {"missing.jpg", ""},
      {"..\\shared\\missing.tga", ""},
      {"", ""},
      {"maps", ""},  // a folder is not an image
      {"..", ""},
  };
  for (const Case& c : cases) {
    const std::filesystem::path got = ResolveTexturePath(c.named, folder);
    if (c.want.empty()) {
      EXPECT_TRUE(got.empty()) << c.named << " -> " << got;
    } else {
      EXPECT_TRUE(std::filesystem::equivalent(got, c.want)) << c.named << " -> " << got;
    }
  }
}

}  // namespace
}  // namespace standalone
