// End-to-end: the built maploom binary on small model files and on failures, checked by
// what it writes (image size, 16-bit depth, alpha, pixels on known UV edges), its exit
// status and its one-line reasons.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::string err;
};

// Runs maploom with args (no shell), capturing standard error.
Result Maploom(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    close(pipeFds[0]);
    std::vector<char*> argv;
    std::string program = MAPLOOM_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  Result run;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) run.err.append(buf, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("maploom_cli_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  fs::path dir;
};

// One quad polygon, UVs inside the unit square:
//
//   4 ---- 3      (0.25, 0.75) ---- (0.75, 0.75)
//   |      |  ->  at 64 x 64: columns 16..48, rows 16..48
//   1 ---- 2      (0.25, 0.25) ---- (0.75, 0.25)
//
// Its four sides are open edges (one face each); the triangulation's diagonal is invisible.
const char* kQuadObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0.25 0.25\nvt 0.75 0.25\nvt 0.75 0.75\nvt 0.25 0.75\n"
    "f 1/1 2/2 3/3 4/4\n";

TEST_F(CommandLine, RendersTheWireframeOfAModelFile) {
  std::string obj = Write("quad.obj", kQuadObj);
  std::string out = (dir / "quad.png").string();
  Result run = Maploom({"render", obj, "-o", out, "--width", "64", "--height", "64", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;

  // A 16-bit RGBA PNG: bit depth and colour type in the header.
  std::ifstream file(out, std::ios::binary);
  std::vector<unsigned char> head(26);
  file.read(reinterpret_cast<char*>(head.data()), 26);
  EXPECT_EQ(head[24], 16);
  EXPECT_EQ(head[25], 6);

  standalone::ImageData image;
  std::string error;
  ASSERT_TRUE(standalone::ReadImageFile(out, &image, &error)) << error;
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 64);
  auto at = [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y) * 64 + x]; };
  const BMM_Color_64 green{0, 0xFF00, 0, 0xFFFF};  // open edges
  EXPECT_EQ(at(0, 0).a, 0);                        // background: transparent
  EXPECT_EQ(at(30, 48), green);                    // bottom side, v = 0.25
  EXPECT_EQ(at(16, 30), green);                    // left side, u = 0.25
  EXPECT_EQ(at(32, 32).a, 0);                      // the diagonal is not drawn by default
  EXPECT_FALSE(fs::exists(dir / ".quad.png.maploom"));

  // Draw all edges: the diagonal appears, in the line colour (it has two faces).
  Result all = Maploom({"render", obj, "-o", out, "--width", "64", "--height", "64", "--all-edges", "--quiet"});
  ASSERT_EQ(all.status, 0) << all.err;
  ASSERT_TRUE(standalone::ReadImageFile(out, &image, &error)) << error;
  int lineOnDiagonal = 0;
  for (int i = 20; i < 44; ++i)
    for (int j = 20; j < 44; ++j)
      if (at(i, j) == BMM_Color_64{0xFF00, 0xFF00, 0xFF00, 0xFFFF}) ++lineOnDiagonal;
  EXPECT_GE(lineOnDiagonal, 20);
}

TEST_F(CommandLine, FailuresSayWhyAndWriteNothing) {
  std::string obj = Write("quad.obj", kQuadObj);
  struct Case {
    std::vector<std::string> args;
    std::string reason;  // part of the one-line reason
  };
  const std::string out = (dir / "x.png").string();
  const Case cases[] = {
      {{"render", (dir / "missing.obj").string(), "-o", out}, "missing.obj"},
      {{"render", obj, "-o", out, "--node", "Nope"}, "no node \"Nope\""},
      {{"render", obj, "-o", (dir / "no/such/dir/x.png").string()}, "x.png"},
      {{"render", obj, "-o", (dir / "x.xyz").string()}, "cannot tell the image format"},
      {{"render", dir.string(), "-o", out}, "is a folder"},
      {{"render", obj, "-o", out, "--spline", "--no-texture"}, "--spline"},
  };
  for (const Case& c : cases) {
    Result run = Maploom(c.args);
    EXPECT_NE(run.status, 0) << c.reason;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.reason;
  }
  // Nothing but the model is left in the folder: no temporary or partial files.
  int files = 0;
  for (auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

// Failures name what the user typed: the -o file (not the temporary name it is written
// under), the scene file, the real reason; an existing target survives each of them.
std::string InQuotes(const std::string& s) {
  std::string quoted(1, '"');
  quoted += s;
  quoted += '"';
  return quoted;
}

TEST_F(CommandLine, FailuresNameTheUsersFilesAndKeepAnExistingImage) {
  std::string obj = Write("quad.obj", kQuadObj);
  std::string empty = Write("lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n");
  const std::string kept = Write("kept.png", "an image from before");
  fs::create_directories(dir / "folder.png");
  struct Case {
    std::vector<std::string> args;
    std::string reason;   // part of the one-line reason
    std::string absent;   // must not appear
    int status = 1;       // 1 a run-time failure, 2 bad usage
  };
  const Case cases[] = {
      {{"render", obj, "-o", kept, "--width", "0"}, InQuotes(kept) + ": no pixels", ".maploom-"},
      {{"render", obj, "-o", (dir / "no/such/x.png").string()}, InQuotes((dir / "no/such/x.png").string()), ".maploom-"},
      {{"render", obj, "-o", (dir / "folder.png").string()}, "cannot write: Is a directory", "Success"},
      // 70000 would wrap to 4464 in the host's 16-bit sizes and still report success.
      {{"render", obj, "-o", kept, "--width", "70000"}, "--width: \"70000\" is not a whole number from 0 to 65535", ".maploom-", 2},
      {{"render", obj, "-o", kept, "--height", "65536"}, "from 0 to 65535", ".maploom-", 2},
      {{"render", obj, "-o", kept, "--channel", "100"}, "--channel: \"100\" is not a whole number from 0 to 99", "no map channel", 2},
      {{"render", empty, "-o", kept}, empty + ": the scene has no geometric node", ".maploom-"},
  };
  for (const Case& c : cases) {
    Result run = Maploom(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.absent), std::string::npos) << run.err;
    std::ifstream file(kept);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "an image from before") << c.reason;
  }
  for (auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".maploom-"), std::string::npos) << entry.path();
}

TEST_F(CommandLine, CorruptFilesFailCleanly) {
  std::string bad = Write("bad.obj", "v 1 2\nf 1/9/9 7 8\nvt x y\n\x01\x02garbage");
  Result run = Maploom({"render", bad, "-o", (dir / "x.png").string()});
  EXPECT_NE(run.status, 0);
  EXPECT_LT(run.status, 128) << "crashed: " << run.err;
  std::string json = Write("bad.json", "{\"nodes\": [ {\"name\": 3 ");
  run = Maploom({"render", json, "-o", (dir / "x.png").string()});
  EXPECT_NE(run.status, 0);
  EXPECT_LT(run.status, 128) << "crashed: " << run.err;
  EXPECT_NE(run.err.find("bad.json"), std::string::npos) << run.err;
}

// The PNG's header: 16 bits per channel, RGBA.
void ExpectSixteenBitRgbaPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> head(26);
  file.read(reinterpret_cast<char*>(head.data()), 26);
  EXPECT_EQ(head[24], 16) << path;
  EXPECT_EQ(head[25], 6) << path;
}

int CountAlpha(const standalone::ImageData& image, WORD alpha) {
  int n = 0;
  for (const BMM_Color_64& p : image.pixels) n += p.a == alpha;
  return n;
}

TEST_F(CommandLine, RendersTheShippedExample) {
  const std::string example = std::string(MAPLOOM_SOURCE_DIR) + "/examples/example.json";
  const std::string out = (dir / "example.png").string();
  struct Case {
    std::vector<std::string> extra;
    bool backgroundLeft;  // without the spline, pixels outside the faces keep alpha 0
  };
  const Case cases[] = {{{}, true}, {{"--overlay-wireframe", "--ticks"}, true}, {{"--spline"}, false}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"render", example, "-o", out, "--width", "128", "--height", "128", "--quiet"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Result run = Maploom(args);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectSixteenBitRgbaPng(out);
    standalone::ImageData image;
    std::string error;
    ASSERT_TRUE(standalone::ReadImageFile(out, &image, &error)) << error;
    EXPECT_EQ(image.width, 128);
    EXPECT_GT(CountAlpha(image, 0xFFFF), 128 * 128 / 4) << "the baked faces are opaque";
    EXPECT_EQ(CountAlpha(image, 0) > 0, c.backgroundLeft);
  }
}

// Real model files of several formats (Debian's assimp-testmodels; skipped without it).
TEST_F(CommandLine, RendersRealModelFiles) {
  const std::string models = "/usr/share/assimp/models/";
  if (!fs::exists(models + "Collada/duck.dae")) GTEST_SKIP() << "assimp-testmodels is not installed";
  struct Case {
    std::string file, node;
  };
  const Case cases[] = {
      {"Collada/duck.dae", ""},
      {"glTF2/BoxTextured-glTF/BoxTextured.gltf", ""},
      {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", ""},
      {"3DS/test1.3ds", "Box01"},
      {"FBX/phong_cube.fbx", ""},
      {"OBJ/spider.obj", "HLeib01"},
      {"PLY/cube_uv.ply", ""},
      {"X/test.x", ""},
  };
  for (const Case& c : cases) {
    const std::string out = (dir / "model.png").string();
    std::vector<std::string> args{"render", models + c.file, "-o", out, "--width", "256", "--height", "256",
                                  "--overlay-wireframe", "--quiet"};
    if (!c.node.empty()) args.insert(args.end(), {"--node", c.node});
    Result run = Maploom(args);
    ASSERT_EQ(run.status, 0) << c.file << ": " << run.err;
    ExpectSixteenBitRgbaPng(out);
    standalone::ImageData image;
    std::string error;
    ASSERT_TRUE(standalone::ReadImageFile(out, &image, &error)) << error;
    EXPECT_EQ(image.width, 256) << c.file;
    EXPECT_EQ(image.height, 256) << c.file;
    EXPECT_GT(CountAlpha(image, 0xFFFF), 100) << c.file << ": nothing drawn";
  }
}

// A scene file whose texture is not on an explicit map channel makes the plug-in show
// "Map Error!": the run fails and writes nothing. A camera cannot be picked.
TEST_F(CommandLine, PluginErrorsAndUnpickableNodesFail) {
  std::string scene = Write("scene.json", R"({
    "nodes": [
      {"name": "Tri",
       "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
                "channels": {"1": {"verts": [[0.25,0.25],[0.75,0.25],[0.25,0.75]], "faces": [[0,1,2]]}}},
       "material": {"type": "standard", "diffuse": {"type": "bitmap", "uvwSource": 2, "channel": 1}}},
      {"name": "Cam", "object": "camera"}
    ]})");
  const std::string out = (dir / "x.png").string();
  Result run = Maploom({"render", scene, "-o", out, "--node", "Tri"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("Map Error!: UVW mapping must be set to explicit, aborting.."), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("no image written"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));

  run = Maploom({"render", scene, "-o", out, "--node", "Cam"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("\"Cam\" cannot be picked"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));

  // The same scene drawn without textures succeeds.
  run = Maploom({"render", scene, "-o", out, "--node", "Tri", "--no-texture", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(out));
}

}  // namespace

