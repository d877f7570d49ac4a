// The command line's defaults for a template: the image at the size of the node's texture
// (1024 x 1024 without one) and the wireframe over the bake; --as-written gives the panel's
// 640 x 480 without the wireframe over the bake.
#include <gtest/gtest.h>

#include <fstream>

#include "standalone/cli/test_process.h"
#include "standalone/imageio/image_file.h"

namespace standalone {
namespace {

using TemplateDefaults = testing::MaploomFolder;
namespace fs = std::filesystem;

// A quad over 0..1 whose material is a 48 x 20 image of one dark red.
class TexturedQuad : public TemplateDefaults {
 protected:
  void SetUp() override {
    TemplateDefaults::SetUp();
    const std::vector<BMM_Color_64> texels(48 * 20, BMM_Color_64{0x8000, 0, 0, 0xFFFF});
    std::string error;
    ASSERT_TRUE(WriteImageFile((dir / "red.png").string(), "png", texels.data(), 48, 20, WriteOptions{}, &error)) << error;
    std::ofstream(dir / "q.mtl") << "newmtl red\nmap_Kd red.png\n";
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    std::ofstream(dir / "textured.obj") << "mtllib q.mtl\n" + quad + "usemtl red\nf 1/1 2/2 3/3 4/4\n";
    std::ofstream(dir / "plain.obj") << quad + "f 1/1 2/2 3/3 4/4\n";
  }

  struct Image {
    int width = 0, height = 0;
    int red = 0, other = 0;  // baked pixels, and wireframe pixels over them
  };
  Image Render(const char* scene, std::vector<std::string> more) {
    std::vector<std::string> args = {"render", (dir / scene).string(), "-o", (dir / "out.png").string(), "-q"};
    args.insert(args.end(), more.begin(), more.end());
    const testing::Run run = testing::RunMaploom(args);
    EXPECT_EQ(run.status, 0) << run.err;
    ImageData image;
    std::string error;
    EXPECT_TRUE(ReadImageFile((dir / "out.png").string(), &image, &error)) << error;
    Image out{image.width, image.height, 0, 0};
    for (const BMM_Color_64& p : image.pixels) {
      if (p.a == 0) continue;
      (p.r == 0x8000 && p.g == 0 && p.b == 0 ? out.red : out.other)++;
    }
    return out;
  }
};

TEST_F(TexturedQuad, TheImageTakesTheTexturesSizeAndTheWireframeGoesOver) {
  const Image byDefault = Render("textured.obj", {});
  EXPECT_EQ(byDefault.width, 48);
  EXPECT_EQ(byDefault.height, 20);
  EXPECT_GT(byDefault.other, 0);  // the quad's outline over the bake
  EXPECT_EQ(byDefault.red + byDefault.other, 48 * 20);
  const Image bare = Render("textured.obj", {"--no-overlay-wireframe"});
  EXPECT_EQ(bare.other, 0);
  EXPECT_EQ(bare.red, 48 * 20);
  // One side given: the other from the texture's proportions.
  const Image wide = Render("textured.obj", {"--width", "96"});
  EXPECT_EQ(wide.height, 40);
  // Without a texture: 1024 x 1024.
  const Image plain = Render("plain.obj", {});
  EXPECT_EQ(plain.width, 1024);
  EXPECT_EQ(plain.height, 1024);
  // The panel's own defaults, as written.
  const Image asWritten = Render("textured.obj", {"--as-written"});
  EXPECT_EQ(asWritten.width, 640);
  EXPECT_EQ(asWritten.height, 480);
  EXPECT_EQ(asWritten.other, 0);
}

}  // namespace
}  // namespace standalone
