// maploom render with cameras, where it must stop: usage refused before anything is loaded
// (exit 2), and cameras, photos or transforms that cannot be used (exit 1), each told with
// the file and the place in it; nothing is written in either case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "standalone/cli/test_process.h"
#include "standalone/imageio/image_file.h"

namespace standalone {
namespace {

using testing::FolderNames;
using testing::RunMaploom;

class CameraCommandLine : public testing::MaploomFolder {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  std::string Photo(const std::string& name, int w, int h) {
    const std::string p = (dir / name).string();
    std::filesystem::create_directories((dir / name).parent_path());
    std::vector<BMM_Color_64> pixels(static_cast<std::size_t>(w * h), BMM_Color_64{0x8000, 0x4000, 0x2000, 0xFFFF});
    std::string error;
    EXPECT_TRUE(WriteImageFile(p, "png", pixels.data(), w, h, WriteOptions{}, &error)) << error;
    return p;
  }
  std::string Model() const { return std::string(MAPLOOM_SOURCE_DIR) + "/examples/models/crate.obj"; }
  std::string Out(const std::string& name = "x.png") const { return (dir / "out" / name).string(); }
};

TEST_F(CameraCommandLine, UnusableCamerasStopTheRenderAndNameThePlace) {
  const std::string model = Model();
  Photo("shoot/p.png", 8, 6);
  const std::string good = Write("shoot/cams.json", R"([{"image": "p.png", "width": 8, "height": 6, "fx": 5,
    "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 4]}])");
  Write("sparse/cameras.txt", "# cameras\n1 PINHOLE 8 6 5 5 4\n");
  Write("sparse/images.txt", "1 1 0 0 0 0 0 4 1 p.png\n\n");
  const std::string wrongSize = Write("shoot/wrong.json", R"([{"image": "p.png", "width": 9, "height": 6, "fx": 5,
    "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 4]}])");
  const std::string shear = Write("shear.txt", "1 1 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
  const std::string scale = Write("scale.txt", "2 0 0 0\n0 2 0 0\n0 0 2 0\n0 0 0 1\n");
  const std::string scene = Write("scene.json", R"({"nodes": [{"name": "Box", "model": ")" + model + R"("}],
    "cameras": [{"image": "none.png", "width": 8, "height": 6, "fx": 5, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 4]}]})");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--photos", dir.string()}, 2, "maploom: --photos needs --cameras"},
      {{"--cameras", good, "--report", Out("r.json"), "--tiles", "udim", "-o", Out("x.{udim}.png")},
       2, "maploom: --report writes one file, not one per UDIM tile"},
      {{"--report", Out("r.json")}, 1, "maploom: --report needs cameras with photos"},
      {{"--camera-transform", scale}, 1, "maploom: --camera-transform needs cameras with photos"},
      {{"--cameras", (dir / "sparse").string()}, 1,
       "maploom: " + (dir / "sparse/cameras.txt").string() + ":2: PINHOLE takes 4 parameters, found 3"},
      {{"--cameras", wrongSize}, 1, "photo \"" + (dir / "shoot/p.png").string() + "\" is 8 x 6, the camera's is 9 x 6"},
      {{"--cameras", good, "--camera-transform", shear}, 1, shear + ": the upper 3 x 3 part is not a scale times"},
      {{"--cameras", good, "--photos", (dir / "elsewhere").string()}, 1, "photo \"p.png\" not found (looked for"},
      {{"--cameras", (dir / "nothing").string()}, 1, "maploom: " + (dir / "nothing").string() + ": no such file or folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", model};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (std::find(args.begin(), args.end(), "-o") == args.end()) args.insert(args.end(), {"-o", Out()});
    const testing::Run run = RunMaploom(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << "got: " << run.err;
    EXPECT_TRUE(FolderNames(dir / "out").empty()) << c.message;
  }
  // A scene file's cameras are looked for beside the scene file.
  const testing::Run run = RunMaploom({"render", scene, "-o", Out()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("photo \"none.png\" not found (looked for " + (dir / "none.png").string() + ")"),
            std::string::npos)
      << run.err;
}

// A unit square without any material, seen by one camera two units in front of it: the bake
// is the photo's colour all over the layout, without a wireframe unless asked, also with
// --as-written; the report and the labels are written beside the image.
//
//   camera (0.5, 0.5, 2) looking down −z  ──►  square 0..1 × 0..1 at z = 0, layout = its xy
TEST_F(CameraCommandLine, ProjectsPhotosIntoALayoutWithoutAMaterial) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "needs the Extras page: the cameras project through Project from cameras";
  Photo("p.png", 64, 64);  // (0x8000, 0x4000, 0x2000) everywhere
  const std::string scene = Write("square.json", R"({"nodes": [{"name": "Square", "mesh": {
      "vertices": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], "faces": [[0, 1, 2], [0, 2, 3]],
      "channels": {"1": {"verts": [[0, 0], [1, 0], [1, 1], [0, 1]], "faces": [[0, 1, 2], [0, 2, 3]]}}}}],
    "cameras": [{"name": "front", "image": "p.png", "width": 64, "height": 64, "fx": 64,
                 "R": [1, 0, 0, 0, -1, 0, 0, 0, -1], "t": [-0.5, 0.5, 2]}]})");
  struct Case {
    std::vector<std::string> extra;
    bool wireframe;
  };
  for (const Case& c : std::vector<Case>{{{}, false}, {{"--as-written"}, false}, {{"--overlay-wireframe"}, true}}) {
    std::vector<std::string> args = {"render", scene, "--width", "32", "--height", "32", "-o", Out("x.png"),
                                     "--report", Out("x.json"), "--labels", Out("x.labels.png")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const testing::Run run = RunMaploom(args);
    ASSERT_EQ(run.status, 0) << run.err;
    ImageData image, labels;
    std::string error;
    ASSERT_TRUE(ReadImageFile(Out("x.png"), &image, &error)) << error;
    ASSERT_TRUE(ReadImageFile(Out("x.labels.png"), &labels, &error)) << error;
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(labels.width, 32);
    const BMM_Color_64 centre = image.pixels[16 * 32 + 16];
    EXPECT_NEAR(centre.r, 0x8000, 0x200) << "the photo's colour";
    EXPECT_NEAR(centre.g, 0x4000, 0x200);
    EXPECT_NEAR(centre.b, 0x2000, 0x200);
    EXPECT_NE(labels.pixels[16 * 32 + 16].a, 0) << "the camera won the texel";
    // The default line colours (the plug-in's 8-bit colours times 256): white, and green for
    // the open edges (the square's outline).
    int lines = 0;
    for (const BMM_Color_64& p : image.pixels) lines += p.g == 0xFF00 && (p.r == 0xFF00 || p.r == 0) && p.b == p.r;
    EXPECT_EQ(lines > 0, c.wireframe) << (c.extra.empty() ? "" : c.extra[0]);
    std::ifstream in(Out("x.json"));
    const std::string report((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(report.find("\"name\": \"front\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"facesUnseen\": 0"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace standalone
