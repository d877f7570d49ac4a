// The command line's line mode, texel alignment and the warning about layouts beyond the
// 0..1 tile, end to end on small fixtures:
//
//   Quad(u0, v0): one quad over the layout square (u0, v0)-(u0 + 0.5, v0 + 0.5), drawn at
//   32 x 32; moved by whole tiles along u it must draw the same image in repeat mode (x mod W).
//   texture.obj: a quad over 0..1 textured with a 16 x 8 image: baked at 16 x 8 it must give
//   the image back, pixel for pixel.
#include <gtest/gtest.h>

#include <fstream>

#include "standalone/cli/test_process.h"
#include "standalone/imageio/image_file.h"

namespace standalone {
namespace {

using TileAndTexel = testing::MaploomFolder;
namespace fs = std::filesystem;

std::string Quad(double u0, double v0) {
  std::string uv;
  for (const auto& [du, dv] : {std::pair{0.0, 0.0}, {0.5, 0.0}, {0.5, 0.5}, {0.0, 0.5}})
    uv += "vt " + std::to_string(u0 + du) + " " + std::to_string(v0 + dv) + "\n";
  return "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n" + uv + "f 1/1 2/2 3/3 4/4\n";
}

ImageData Read(const fs::path& path) {
  ImageData image;
  std::string error;
  EXPECT_TRUE(ReadImageFile(path.string(), &image, &error)) << error;
  return image;
}

TEST_F(TileAndTexel, RepeatModeDrawsALayoutMovedByWholeTilesAsItWas) {
  // A quad across the tile's right edge, and the same quad two tiles right. (Only along u:
  // the wireframe's written placement puts a corner at row (H - 1) - (H - 1) v, so rows
  // repeat every H - 1 along v, and a tile moved up lands a row lower.)
  std::ofstream(dir / "home.obj") << Quad(0.75, 0.25);
  std::ofstream(dir / "moved.obj") << Quad(2.75, 0.25);
  auto render = [&](const char* scene, const char* out, std::vector<std::string> more) {
    std::vector<std::string> args = {"render", (dir / scene).string(), "-o", (dir / out).string(), "--width", "32",
                                     "--height", "32", "--no-texture", "-q"};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(testing::RunMaploom(args).status, 0) << scene << " " << out;
    return Read(dir / out).pixels;
  };
  const auto home = render("home.obj", "home.png", {});  // repeat, the command line's default
  EXPECT_EQ(render("moved.obj", "moved.png", {}), home);
  EXPECT_EQ(render("moved.obj", "moved-repeat.png", {"--lines", "repeat"}), home);
  // Repeat: the four sides of the quad, each pixel once, split at the edge and put back.
  int drawn = 0;
  for (const BMM_Color_64& p : home) drawn += p.a != 0;
  EXPECT_EQ(drawn, 4 * 16);
  // The plug-in's wrap mode moves the walk itself: the quad across the edge comes out
  // another shape, as it does with --as-written.
  const auto wrapped = render("home.obj", "home-wrap.png", {"--lines", "wrap"});
  EXPECT_NE(wrapped, home);
  EXPECT_EQ(render("home.obj", "home-as-written.png", {"--as-written"}), wrapped);
  // --clip-lines is --lines clip.
  EXPECT_EQ(render("home.obj", "clip.png", {"--clip-lines"}), render("home.obj", "clip2.png", {"--lines", "clip"}));
}

TEST_F(TileAndTexel, FacesOutsideTheTileAreToldWithTheirRange) {
  std::ofstream(dir / "moved.obj") << Quad(0.25, 1.25);
  const std::string scene = (dir / "moved.obj").string();
  const testing::Run run = testing::RunMaploom({"render", scene, "-o", (dir / "out" / "x.png").string(), "--width",
                                                "16", "--height", "16", "--no-texture"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::WarningLines(run.err),
            (std::vector<std::string>{"2 of 2 faces of node \"defaultobject\" lie outside the 0..1 tile (u from 0.25 to "
                                      "0.75, v from 1.25 to 1.75): the image shows them folded into it; --tiles udim "
                                      "draws each tile in its own image"}));
  const testing::Run strict = testing::RunMaploom({"render", scene, "-o", (dir / "out" / "s.png").string(), "--no-texture", "--strict", "-q"});
  EXPECT_EQ(strict.status, 3) << strict.err;
  EXPECT_FALSE(fs::exists(dir / "out" / "s.png"));
  const testing::Run tiles = testing::RunMaploom(
      {"render", scene, "-o", (dir / "out" / "t.{udim}.png").string(), "--no-texture", "--tiles", "udim", "--strict"});
  EXPECT_EQ(tiles.status, 0) << tiles.err;
  EXPECT_TRUE(fs::exists(dir / "out" / "t.1011.png"));
}

TEST_F(TileAndTexel, ATextureBakedAtItsOwnSizeComesBackPixelForPixel) {
  const int w = 16, h = 8;
  std::vector<BMM_Color_64> texels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      texels.push_back({static_cast<WORD>(x * 4000), static_cast<WORD>(y * 8000), static_cast<WORD>(65535 - x * 1000), 0xFFFF});
  std::string error;
  ASSERT_TRUE(WriteImageFile((dir / "texture.png").string(), "png", texels.data(), w, h, WriteOptions{}, &error)) << error;
  std::ofstream(dir / "t.mtl") << "newmtl t\nmap_Kd texture.png\n";
  std::ofstream(dir / "t.obj") << "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                  "usemtl t\nf 1/1 2/2 3/3 4/4\n";
  auto render = [&](const char* out, std::vector<std::string> more) {
    std::vector<std::string> args = {"render", (dir / "t.obj").string(), "-o", (dir / out).string(), "--width",
                                     std::to_string(w), "--height", std::to_string(h), "--no-overlay-wireframe", "-q"};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(testing::RunMaploom(args).status, 0) << out;
    return Read(dir / out).pixels;
  };
  EXPECT_EQ(render("aligned.png", {}), texels);
  EXPECT_EQ(render("aligned2.png", {"--align-texels"}), texels);
  EXPECT_NE(render("as-written.png", {"--no-align-texels"}), texels);
}

}  // namespace
}  // namespace standalone
