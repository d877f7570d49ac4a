// Warnings that name every cause of faces left undrawn, once: a missing image with all the
// sub-materials that use it, sub-materials without a texture image, a material name the
// MTL file does not define, each with its faces; a skin that the scene file supplies is not
// reported missing; a texture index out of range is named where the UVs are missed.
#include <gtest/gtest.h>

#include <fstream>

#include "standalone/cli/test_process.h"
#include "standalone/imageio/image_file.h"

namespace standalone {
namespace {

using UndrawnFaces = testing::MaploomFolder;
namespace fs = std::filesystem;

// One quad's four corners, ten faces over them, one material each run of faces:
//   A (1 face) and B (2) name gone.png, C (1) names other.png: both missing;
//   Wood (1) names tex.png, which is there; Glass (2) has no map; Snow (3) is named by
//   usemtl but m.mtl does not define it.
TEST_F(UndrawnFaces, EachCauseIsToldOnceWithItsFaces) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "needs the Extras page: its faces take their sub-materials by material ID";
  const BMM_Color_64 pixel{1000, 2000, 3000, 0xFFFF};
  std::string error;
  ASSERT_TRUE(WriteImageFile((dir / "tex.png").string(), "png", &pixel, 1, 1, WriteOptions{}, &error)) << error;
  std::ofstream(dir / "m.mtl") << "newmtl A\nmap_Kd gone.png\nnewmtl B\nmap_Kd gone.png\nnewmtl C\nmap_Kd other.png\n"
                                  "newmtl Wood\nmap_Kd tex.png\nnewmtl Glass\nKd 1 1 1\n";
  const std::string corners = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.1 0.1\nvt 0.9 0.1\nvt 0.9 0.9\nvt 0.1 0.9\n";
  std::ofstream(dir / "m.obj") << "mtllib m.mtl\n" + corners +
                                      "usemtl A\nf 1/1 2/2 3/3\nusemtl B\nf 1/1 3/3 4/4\nf 1/1 2/2 4/4\n"
                                      "usemtl C\nf 2/2 3/3 4/4\nusemtl Wood\nf 1/1 2/2 3/3\n"
                                      "usemtl Glass\nf 1/1 3/3 4/4\nf 1/1 2/2 4/4\n"
                                      "usemtl Snow\nf 2/2 3/3 4/4\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
  const std::string obj = (dir / "m.obj").string();
  const testing::Run run =
      testing::RunMaploom({"render", obj, "-o", (dir / "out" / "m.png").string(), "--width", "32", "--height", "32"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string tail = " (--texture-dir DIR looks in more folders); the wireframe is drawn over the image "
                           "(--no-overlay-wireframe leaves it out)";
  EXPECT_EQ(testing::WarningLines(run.err),
            (std::vector<std::string>{
                "material \"Snow\" (sub-material 6) is not defined in m.mtl: 3 faces of node \"defaultobject\" get no texture",
                obj + ": texture image \"gone.png\" not found (sub-materials 1, 2): 3 faces of node \"defaultobject\" stay empty" + tail,
                obj + ": texture image \"other.png\" not found (sub-material 3): 1 face of node \"defaultobject\" stays empty" + tail,
                "sub-material 5 \"Glass\" has no texture image: 2 faces of node \"defaultobject\" get no texture"}))
      << run.err;
  // --strict counts each of them.
  const testing::Run strict = testing::RunMaploom({"render", obj, "-o", (dir / "out" / "strict.png").string(), "--strict", "-q"});
  EXPECT_EQ(strict.status, 3);
  EXPECT_NE(strict.err.find("--strict: 4 warnings"), std::string::npos) << strict.err;

  // A texture index beyond the coordinates: named where the missing UVs are said.
  std::ofstream(dir / "bad.obj") << corners + "f 1/1 2/2 3/100000000\n";
  const testing::Run bad = testing::RunMaploom({"render", (dir / "bad.obj").string(), "-o", (dir / "out" / "bad.png").string()});
  const std::vector<std::string> badLines = testing::WarningLines(bad.err);
  ASSERT_FALSE(badLines.empty()) << bad.err;
  EXPECT_EQ(badLines[0], "node \"defaultobject\" has no map channel 1 (it has none: " + (dir / "bad.obj").string() +
                             ": a face names texture coordinate 100000000, but the file defines 4 before it; it is "
                             "read without its UVs); the image shows only the background");
  EXPECT_EQ(bad.err.find("the model has no UVs"), std::string::npos) << bad.err;
}

// Sub-materials that share a missing image are listed as runs: three or more in a row as a
// range, fewer one by one. Slots 1, 2, 3 and 5 name gone.png, slot 4 the image that is there.
TEST_F(UndrawnFaces, AMissingImageNamesItsSubMaterialsInRuns) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "needs the Extras page: its faces take their sub-materials by material ID";
  const BMM_Color_64 pixel{1000, 2000, 3000, 0xFFFF};
  std::string error;
  ASSERT_TRUE(WriteImageFile((dir / "tex.png").string(), "png", &pixel, 1, 1, WriteOptions{}, &error)) << error;
  std::ofstream(dir / "r.mtl") << "newmtl A\nmap_Kd gone.png\nnewmtl B\nmap_Kd gone.png\nnewmtl C\nmap_Kd gone.png\n"
                                  "newmtl D\nmap_Kd tex.png\nnewmtl E\nmap_Kd gone.png\n";
  std::string obj = "mtllib r.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.1 0.1\nvt 0.9 0.1\nvt 0.9 0.9\n";
  for (const char* m : {"A", "B", "C", "D", "E"}) obj += std::string("usemtl ") + m + "\nf 1/1 2/2 3/3\n";
  std::ofstream(dir / "r.obj") << obj;
  const std::string path = (dir / "r.obj").string();
  const testing::Run run =
      testing::RunMaploom({"render", path, "-o", (dir / "out" / "r.png").string(), "--width", "16", "--height", "16"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = testing::WarningLines(run.err);
  ASSERT_FALSE(lines.empty()) << run.err;
  EXPECT_EQ(lines[0].rfind(path + ": texture image \"gone.png\" not found (sub-materials 1-3, 5): 4 faces of node", 0), 0u)
      << run.err;
}

// info says the same about the fixture: faces per sub-material and the layout's UV bounds.
TEST_F(UndrawnFaces, InfoGivesFacesPerSlotAndUvBounds) {
  std::ofstream(dir / "m.obj") << "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0.125 0.25\nvt 0.75 0.25\nvt 0.75 1.5\n"
                                  "usemtl A\nf 1/1 2/2 3/3\nusemtl B\nf 1/1 3/3 2/2\nf 2/2 1/1 3/3\n";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(MAPLOOM_BINARY, MAPLOOM_BINARY, "info", (dir / "m.obj").c_str(), "--json", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string json;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) json.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  EXPECT_EQ(testing::WaitFor(pid), 0);
  std::string compact;
  for (char c : json)
    if (c != ' ' && c != '\n') compact += c;
  EXPECT_NE(compact.find("\"uvBounds\":{\"u\":[0.125,0.75],\"v\":[0.25,1.5]}"), std::string::npos) << json;
  EXPECT_NE(compact.find("\"facesPerSlot\":[1,2]"), std::string::npos) << json;
}

// Debian's MD2 model names no skin of its own; the scene file that places it gives one.
TEST_F(UndrawnFaces, ASkinTheSceneFileSuppliesIsNotReportedMissing) {
  const std::string md2 = "/usr/share/assimp/models/MD2/faerie.md2", skin = "/usr/share/assimp/models/MD2/faerie2.bmp";
  if (!fs::exists(md2) || !fs::exists(skin)) GTEST_SKIP() << "assimp-testmodels is not installed";
  const testing::Run alone = testing::RunMaploom({"render", md2, "-o", (dir / "out" / "alone.png").string(), "--width", "64", "--height", "64"});
  EXPECT_NE(alone.err.find("the model names no skin"), std::string::npos) << alone.err;
  std::ofstream(dir / "faerie.json") << R"({"nodes": [{"name": "Faerie", "model": ")" + md2 +
                                            R"(", "merge": true, "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": ")" +
                                            skin + R"(", "channel": 1}}}]})";
  const testing::Run placed = testing::RunMaploom(
      {"render", (dir / "faerie.json").string(), "-o", (dir / "out" / "placed.png").string(), "--width", "64", "--height", "64", "--strict"});
  EXPECT_EQ(placed.status, 0) << placed.err;
  EXPECT_EQ(placed.err.find("skin"), std::string::npos) << placed.err;
}

}  // namespace
}  // namespace standalone
