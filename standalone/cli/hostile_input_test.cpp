// End-to-end: scenes and models with coordinates at or past the float range. Each either
// renders or is refused with a message naming the file and the element or node, exit 1 and
// nothing written; none reaches a cast of a non-finite value (the sanitizer build checks
// float-to-int casts).
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standalone/cli/test_process.h"
#include "standalone/imageio/image_file.h"

namespace fs = std::filesystem;

namespace {

using standalone::testing::FolderNames;
using standalone::testing::RunMaploom;

using HostileInput = standalone::testing::MaploomFolder;

// A triangle with ordinary UVs on channel 1 and the given three vertices.
std::string TriangleScene(const std::string& vertices, const std::string& transform = "") {
  return R"({"nodes": [{"name": "Tri", )" + transform + R"("mesh": {"vertices": )" + vertices +
         R"(, "faces": [{"v": [0,1,2]}], "channels": {"1": {"verts": [[0.1,0.1],[0.9,0.1],[0.9,0.9]],
         "faces": [[0,1,2]]}}}}]})";
}

std::string TriangleObj(const std::string& second) {
  return "v 0 0 0\nv " + second + "\nv 1 1 0\nvt 0.1 0.1\nvt 0.9 0.1\nvt 0.9 0.9\nf 1/1 2/2 3/3\n";
}

TEST_F(HostileInput, HugeAndNonFiniteGeometryRendersOrIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // "" when it renders; else part of the one-line reason
  };
  const std::vector<Case> cases = {
      // Corners near the float limit: their sums and spans overflow float, not double.
      {"near-limit.json", TriangleScene("[[2e38,2e38,0],[3e38,2e38,0],[3e38,3e38,0]]"), ""},
      {"both-ends.json", TriangleScene("[[-3e38,-3e38,0],[3e38,-3e38,0],[3e38,3e38,0]]"), ""},
      // Finite values whose product with the transform is not.
      {"scaled.json",
       R"({"nodes": [{"name": "Outer", "transform": {"scale": [3e38, 3e38, 1]}, "children": [)"
       R"({"name": "Tri", "transform": {"scale": [3e38, 3e38, 1]}, "mesh": {"vertices": [[0,0,0],[1,0,0],[1,1,0]],)"
       R"("faces": [{"v": [0,1,2]}], "channels": {"1": {"verts": [[0.1,0.1],[0.9,0.1],[0.9,0.9]], "faces": [[0,1,2]]}}}}]}]})",
       "node \"Tri\" cannot be picked: its world coordinates are not finite numbers"},
      {"past-float.json", TriangleScene("[[0,0,0],[4e38,0,0],[1,1,0]]"), "past-float.json: nodes[0].mesh.vertices[1][0]"},
      {"infinite.obj", TriangleObj("1e39 0 0"), "infinite.obj: node \"defaultobject\": vertex 1 is (inf, 0, 0)"},
      {"nan.obj", TriangleObj("nan 0 0"), "nan.obj: node \"defaultobject\": vertex 1 is (nan, 0, 0)"},
      {"huge.obj", TriangleObj("3e38 3e38 0"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir / c.name) << c.text;
    const fs::path out = dir / "out" / "x.png";
    const auto run = RunMaploom({"render", (dir / c.name).string(), "-o", out.string(), "--width",
                                 "64", "--height", "64", "--quiet"});
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"x.png"});
      fs::remove(out);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_TRUE(FolderNames(dir / "out").empty());
    }
  }
}

// Scene and model paths that are not regular files are refused at once, not read: a FIFO
// would wait for a writer, a device never end.
TEST_F(HostileInput, ScenesThatAreNotFilesAreRefusedWithoutReading) {
  ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "pipe.obj").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.json");
  fs::create_directories(dir / "folder.json");
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c : {Case{"pipe.json", "not a regular file"}, Case{"pipe.obj", "not a regular file"},
                        Case{"zero.json", "not a regular file"}, Case{"folder.json", "is a folder"}}) {
    SCOPED_TRACE(c.name);
    const auto run = RunMaploom({"render", (dir / c.name).string(), "-o", (dir / "out" / "x.png").string(), "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find((dir / c.name).string() + ": " + c.reason), std::string::npos) << run.err;
    EXPECT_TRUE(FolderNames(dir / "out").empty());
  }
}

// The command line's texture options reach the load: --texture-dir (repeated) finds an
// image the scene's folder lacks, and --confine refuses one outside the allowed folders,
// naming it and the reason, while the render still succeeds.
TEST_F(HostileInput, TextureFoldersAndConfinementFromTheCommandLine) {
  fs::create_directories(dir / "scene");
  fs::create_directories(dir / "maps");
  fs::create_directories(dir / "more");
  fs::create_directories(dir / "secret");
  for (const char* image : {"maps/wood.png", "secret/key.png"}) {
    const BMM_Color_64 pixel{1, 2, 3, 0xFFFF};
    std::string error;
    ASSERT_TRUE(standalone::WriteImageFile((dir / image).string(), "png", &pixel, 1, 1, {}, &error)) << error;
  }
  auto node = [](const std::string& name, const std::string& image) {
    return R"({"name": ")" + name + R"(", "mesh": {"vertices": [[0,0,0],[1,0,0],[1,1,0]], "faces": [[0,1,2]],)"
           R"( "channels": {"1": {"verts": [[0.1,0.1],[0.9,0.1],[0.9,0.9]], "faces": [[0,1,2]]}}},)"
           R"( "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": ")" + image + R"("}}})";
  };
  std::ofstream(dir / "scene" / "s.json") << "{\"nodes\": [" << node("A", "wood.png") << ", " << node("B", "../secret/key.png")
                                         << "]}";
  const std::vector<std::string> common = {"render", (dir / "scene" / "s.json").string(), "-o",
                                           (dir / "out" / "x.png").string(), "--all-nodes", "--width", "32", "--height", "32"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = common;
    args.insert(args.end(), extra.begin(), extra.end());
    return RunMaploom(args);
  };
  const auto plain = with({});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.err.find("texture image \"wood.png\" not found"), std::string::npos) << plain.err;
  EXPECT_EQ(plain.err.find("key.png\" is outside"), std::string::npos) << plain.err;

  const auto confined = with({"--texture-dir", (dir / "more").string(), "--texture-dir", (dir / "maps").string(), "--confine"});
  EXPECT_EQ(confined.status, 0) << confined.err;
  EXPECT_EQ(confined.err.find("wood.png"), std::string::npos) << confined.err;
  EXPECT_NE(confined.err.find("texture image \"../secret/key.png\" is outside the scene's folder and the texture folders "
                              "(--confine)"),
            std::string::npos)
      << confined.err;
}

}  // namespace
