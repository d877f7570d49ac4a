// --texture FILE and --texture-map OLD=NEW on small fixtures: a model whose MTL names an
// image that is not shipped (Skins\Body.RGB; body.png is), and a model with no material at
// all, each baked with the image given, without a word about the images they stand in for.
#include <gtest/gtest.h>

#include <fstream>

#include "standalone/cli/test_process.h"
#include "standalone/cli/texture_override.h"
#include "standalone/imageio/image_file.h"

namespace standalone {
namespace {

using TextureOverrides = testing::MaploomFolder;
namespace fs = std::filesystem;

// Each corner's texture coordinates equal its x and y, so the quad fills the whole 0..1 tile and a
// bake can cover every pixel. The text ends in a newline because the callers append their material
// and face lines straight after it.
const char* kQuad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";

TEST_F(TextureOverrides, TheImageGivenIsBakedAndTheMissingOneIsNotReported) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "needs the Extras page: every texel baked takes Align to texels";
  const BMM_Color_64 blue{0, 0, 0xC000, 0xFFFF};
  // 8 x 4 differs from the 1024 x 1024 used without a texture, so an output 8 wide shows that the
  // given image also set the size.
  const std::vector<BMM_Color_64> texels(8 * 4, blue);
  std::string error;
  ASSERT_TRUE(WriteImageFile((dir / "body.png").string(), "png", texels.data(), 8, 4, WriteOptions{}, &error)) << error;
  std::ofstream(dir / "m.mtl") << "newmtl body\nmap_Kd Skins\\Body.RGB\n";
  std::ofstream(dir / "named.obj") << std::string("mtllib m.mtl\n") + kQuad + "usemtl body\nf 1/1 2/2 3/3 4/4\n";
  std::ofstream(dir / "bare.obj") << std::string(kQuad) + "f 1/1 2/2 3/3 4/4\n";
  const std::string png = (dir / "body.png").string(), out = (dir / "out" / "x.png").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;  // part of standard error; "" for nothing at all
  };
  // With --strict a warning fails the run, so status 0 there also proves that the import's
  // complaint about Body.RGB was taken back. The unmatched mapping goes without --strict because
  // its warning is expected alongside status 0.
  const std::vector<Case> cases = {
      {"map by file name", {"named.obj", "--texture-map", "Body.RGB=" + png, "--strict"}, 0, ""},
      {"map by the path as written", {"named.obj", "--texture-map", "Skins\\Body.RGB=" + png, "--strict"}, 0, ""},
      {"one image, --texture FILE", {"bare.obj", "--texture", png, "--strict"}, 0, ""},
      {"one image, --texture=FILE", {"named.obj", "--texture=" + png, "--strict"}, 0, ""},
      {"a mapping nothing names", {"named.obj", "--texture-map", "other.tga=" + png},
       0, "warning: --texture-map other.tga=" + png + ": the node's material names no image \"other.tga\""},
      {"an image that is not there", {"bare.obj", "--texture", (dir / "gone.png").string()}, 1, "--texture: "},
  };
  for (const Case& c : cases) {
    // All cases write to the same path; a leftover image from the case before could otherwise pass
    // for this one's output.
    fs::remove(out);
    // The first entry of args is the scene's file name, the rest are options. The wireframe is off
    // because its pixels would spoil the exact count of blue ones.
    std::vector<std::string> args = {"render", (dir / c.args[0]).string(), "-o", out, "--no-overlay-wireframe"};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const testing::Run run = testing::RunMaploom(args);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    if (c.err.empty())
      EXPECT_EQ(run.err, "") << c.name;
    else
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << "\n" << run.err;
    if (c.status != 0) continue;
    ImageData image;
    ASSERT_TRUE(ReadImageFile(out, &image, &error)) << c.name << error;
    // An empty err also marks the cases where the image must appear. The unmatched mapping still
    // exits with 0 and writes an image, but with no blue pixel in it.
    const bool mapped = c.err.empty();
    if (mapped) {
      EXPECT_EQ(image.width, 8) << c.name;  // the texture's size
    }
    long baked = 0;
    // Exact blue at non-zero alpha counts: 32 of 32 pixels when mapped, otherwise 0.
    for (const BMM_Color_64& p : image.pixels) baked += p.a != 0 && p.b == 0xC000;
    EXPECT_EQ(baked, mapped ? static_cast<long>(image.pixels.size()) : 0) << c.name;
  }
}

TEST(TextureFileArguments, OnlyAnImageAfterTextureIsTakenAsItsFile) {
  struct Case {
    std::vector<std::string> in, out;
  };
  // The extension decides, in any letter case: skin.TGA is taken, while a.obj leaves --texture a
  // plain switch. Only the argument directly after it is looked at, so in "--texture -o x.png" the
  // image stays with -o.
  const std::vector<Case> cases = {
      {{"render", "a.obj", "--texture", "skin.png"}, {"render", "a.obj", "--texture-image", "skin.png", "--texture"}},
      {{"render", "--texture=skin.TGA", "a.obj"}, {"render", "--texture-image", "skin.TGA", "--texture", "a.obj"}},
      {{"render", "--texture", "a.obj", "-o", "x.png"}, {"render", "--texture", "a.obj", "-o", "x.png"}},
      {{"render", "a.obj", "--texture", "-o", "x.png"}, {"render", "a.obj", "--texture", "-o", "x.png"}},
      {{"render", "a.obj", "--no-texture"}, {"render", "a.obj", "--no-texture"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextureFileArguments(c.in), c.out);
}

}  // namespace
}  // namespace standalone
