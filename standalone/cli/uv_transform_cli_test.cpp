// A material's UV transform (glTF's KHR_texture_transform) applied to the UVs its texture
// reads: a quad over 0..1 whose texture is a 2 x 2 image and whose transform takes the
// image's top-right quarter (offset 0.5, 0; scale 0.5) lands on that quarter of the layout
// and bakes green there; without the transform the whole image comes back.
//
//   texture     R G        with the transform   . G        without   R G
//               B W                             . .                  B W
#include <gtest/gtest.h>

#include <fstream>

#include "standalone/cli/test_process.h"
#include "standalone/imageio/image_file.h"

namespace standalone {
namespace {

using UvTransform = testing::MaploomFolder;

// Four corners, their UVs 0..1 and two triangles, as one base64 buffer.
const char* kBuffer =
    "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAACAPwAAgD8AAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAIA/AAAAAAAAgD8AAIA/AAAAAAAAgD8AAAEA"
    "AgAAAAIAAwA=";

std::string Gltf(const std::string& textureExtensions) {
  return std::string(R"({"asset":{"version":"2.0"},"extensionsUsed":["KHR_texture_transform"],
    "buffers":[{"byteLength":92,"uri":"data:application/octet-stream;base64,)") + kBuffer + R"("}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
                   {"buffer":0,"byteOffset":80,"byteLength":12}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
                 {"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
                 {"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}],
    "images":[{"uri":"quad.png"}],"textures":[{"source":0}],
    "materials":[{"name":"m","pbrMetallicRoughness":{"baseColorTexture":{"index":0)" + textureExtensions + R"(}}}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
    "nodes":[{"mesh":0,"name":"quad"}],"scenes":[{"nodes":[0]}],"scene":0})";
}

// The 4 x 4 bake as letters, row 0 first.
std::string Bake(const std::filesystem::path& dir, const char* scene) {
  const testing::Run run = testing::RunMaploom({"render", (dir / scene).string(), "-o", (dir / "out" / "x.png").string(),
                                                "--width", "4", "--height", "4", "--no-overlay-wireframe", "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  ImageData image;
  std::string error;
  EXPECT_TRUE(ReadImageFile((dir / "out" / "x.png").string(), &image, &error)) << error;
  std::string text;
  for (const BMM_Color_64& p : image.pixels)
    text += p.a == 0 ? '.' : p.r && p.g ? 'W' : p.r ? 'R' : p.g ? 'G' : p.b ? 'B' : '?';
  return text;
}

TEST_F(UvTransform, TheTextureTransformMovesTheFaceToWhatItReads) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "needs the Extras page: the quad is baked by the command line's Extras defaults";
  const BMM_Color_64 texels[4] = {{0xFFFF, 0, 0, 0xFFFF}, {0, 0xFFFF, 0, 0xFFFF}, {0, 0, 0xFFFF, 0xFFFF},
                                  {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
  std::string error;
  ASSERT_TRUE(WriteImageFile((dir / "quad.png").string(), "png", texels, 2, 2, WriteOptions{}, &error)) << error;
  std::ofstream(dir / "moved.gltf") << Gltf(R"(,"extensions":{"KHR_texture_transform":{"offset":[0.5,0],"scale":[0.5,0.5]}})");
  std::ofstream(dir / "plain.gltf") << Gltf("");
  EXPECT_EQ(Bake(dir, "moved.gltf"), "..GG..GG........");
  EXPECT_EQ(Bake(dir, "plain.gltf"), "RRGGRRGGBBWWBBWW");
}

}  // namespace
}  // namespace standalone
