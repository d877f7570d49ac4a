// Debian's assimp-testmodels, end to end (skipped without them): a layout wholly above the
// 0..1 tile is told; the spider's 19 sub-materials and 4 missing images give 4 lines (and
// one for its faces beyond the tile); the
// milk truck's glass and trim are told with their faces; a textured box baked at its
// texture's size shows at every baked pixel the texel of that place.
#include <gtest/gtest.h>

#include "standalone/cli/test_process.h"
#include "standalone/imageio/image_file.h"

namespace standalone {
namespace {

using RealModelWarnings = testing::MaploomFolder;
namespace fs = std::filesystem;

const std::string kModels = "/usr/share/assimp/models";

TEST_F(RealModelWarnings, EachCauseOnceWithWhatItLeavesOut) {
  if (!fs::exists(kModels + "/X/fromtruespace_bin32.x")) GTEST_SKIP() << "assimp-testmodels is not installed";
  const std::string out = (dir / "out" / "x.png").string();
  struct Case {
    std::string model;
    std::vector<std::string> more;
    std::size_t lines;
    std::string line;  // the start of one of the warning lines
  };
  const std::vector<Case> cases = {
      {"/X/fromtruespace_bin32.x", {"--no-texture"}, 1,
       "6656 of 6656 faces of node \"FeedTheDinoGPU-0\" lie outside the 0..1 tile (u from 0.0005317 to 0.999, v from 1 to 2)"},
      // Four missing images, and faces beyond the tile.
      {"/FBX/spider.fbx", {"--all-nodes"}, 5,
       kModels + "/FBX/spider.fbx: texture image \"D:\\projects\\assimp_int\\test\\models\\OBJ\\drkwood2.jpg\" not found "
                 "(sub-materials 1, 3, 6-9, 11, 12, 15-18): 952 faces of node \"klZahn+18more\" stay empty"},
      {"/glTF/CesiumMilkTruck/CesiumMilkTruck.gltf", {"--all-nodes"}, 1,
       "sub-materials 2 \"Effect-glass\" (56 faces) and 3 \"Effect-window_trim\" (288 faces) have no texture image: 344 "
       "faces of node"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", kModels + c.model, "-o", out, "--width", "256", "--height", "256"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const testing::Run run = testing::RunMaploom(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = testing::WarningLines(run.err);
    EXPECT_EQ(lines.size(), c.lines) << run.err;
    bool found = false;
    for (const std::string& l : lines) found = found || l.compare(0, c.line.size(), c.line) == 0;
    EXPECT_TRUE(found) << c.line << "\n" << run.err;
  }
}

// The box's layout channel is its texture channel: at its texture's size every baked pixel
// must show the texel of its own place, the last column included.
TEST_F(RealModelWarnings, ATexturedBoxBakedAtItsTexturesSizeShowsEachTexelInPlace) {
  const std::string box = kModels + "/glTF2/BoxTextured-glTF/BoxTextured.gltf";
  const std::string texture = kModels + "/glTF2/BoxTextured-glTF/CesiumLogoFlat.png";
  if (!fs::exists(box) || !fs::exists(texture)) GTEST_SKIP() << "assimp-testmodels is not installed";
  const std::string out = (dir / "out" / "box.png").string();
  const testing::Run run = testing::RunMaploom({"render", box, "-o", out, "--no-overlay-wireframe", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  ImageData bake, texels;
  std::string error;
  ASSERT_TRUE(ReadImageFile(out, &bake, &error)) << error;
  ASSERT_TRUE(ReadImageFile(texture, &texels, &error)) << error;
  ASSERT_EQ(bake.width, texels.width);
  ASSERT_EQ(bake.height, texels.height);
  long drawn = 0, inPlace = 0, lastColumn = 0;
  for (std::size_t i = 0; i < bake.pixels.size(); ++i) {
    const BMM_Color_64 &p = bake.pixels[i], &t = texels.pixels[i];
    if (p.a == 0) continue;
    ++drawn;
    inPlace += p.r == t.r && p.g == t.g && p.b == t.b;
    lastColumn += static_cast<int>(i % static_cast<std::size_t>(bake.width)) == bake.width - 1;
  }
  EXPECT_GT(drawn, bake.width * bake.height / 2);
  EXPECT_EQ(inPlace, drawn);
  EXPECT_GT(lastColumn, 0);
}

}  // namespace
}  // namespace standalone
