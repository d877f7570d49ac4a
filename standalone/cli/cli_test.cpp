// End-to-end: the built maploom binary on small model files and on failures, checked by
// what it writes (image size, 16-bit depth, alpha, pixels on known UV edges), its exit
// status and its one-line reasons.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "standalone/imageio/image_file.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::string err;
  std::string out;  // standard output
};

// Runs maploom with args (no shell), capturing standard output and standard error.
Result Maploom(const std::vector<std::string>& args) {
  int errPipe[2], outPipe[2];
  if (pipe(errPipe) != 0 || pipe(outPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    close(errPipe[0]);
    close(outPipe[0]);
    std::vector<char*> argv;
    std::string program = MAPLOOM_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  close(outPipe[1]);
  Result run;
  auto drain = [](int fd, std::string* into) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) into->append(buf, static_cast<std::size_t>(n));
    close(fd);
  };
  std::thread errReader(drain, errPipe[0], &run.err);
  drain(outPipe[0], &run.out);
  errReader.join();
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

  // Colours as #rrggbb: red background, blue open edges.
  Result coloured = Maploom({"render", obj, "-o", out, "--width", "64", "--height", "64", "--background",
                             "#ff0000", "--open-edge-color", "#0000ff", "--quiet"});
  ASSERT_EQ(coloured.status, 0) << coloured.err;
  ASSERT_TRUE(standalone::ReadImageFile(out, &image, &error)) << error;
  EXPECT_EQ(at(0, 0), (BMM_Color_64{0xFF00, 0, 0, 0}));
  EXPECT_EQ(at(30, 48), (BMM_Color_64{0, 0, 0xFF00, 0xFFFF}));

  // Draw all edges: the diagonal appears, in the line colour (it has two faces).
  Result all =
      Maploom({"render", obj, "-o", out, "--width", "64", "--height", "64", "--all-edges", "--quiet"});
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
    std::string reason;  // part of the one-line reason
    std::string absent;  // must not appear
    int status = 1;      // 1 a run-time failure, 2 bad usage
  };
  const Case cases[] = {
      {{"render", obj, "-o", kept, "--width", "0"}, InQuotes(kept) + ": no pixels", ".maploom-"},
      {{"render", obj, "-o", (dir / "no/such/x.png").string()},
       InQuotes((dir / "no/such/x.png").string()),
       ".maploom-"},
      {{"render", obj, "-o", (dir / "folder.png").string()}, "is a folder, not a file an image can be written to", "Success"},
      // 70000 would wrap to 4464 in the host's 16-bit sizes and still report success.
      {{"render", obj, "-o", kept, "--width", "70000"},
       "--width: \"70000\" is not a whole number from 0 to 65535",
       ".maploom-",
       2},
      {{"render", obj, "-o", kept, "--height", "65536"}, "from 0 to 65535", ".maploom-", 2},
      {{"render", obj, "-o", kept, "--channel", "100"},
       "--channel: \"100\" is not a whole number from 0 to 99",
       "no map channel",
       2},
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
    std::vector<std::string> args{"render", example,    "-o",  out,      "--width",
                                  "128",    "--height", "128", "--quiet"};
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
    std::vector<std::string> args{
        "render", models + c.file,       "-o",     out, "--width", "256", "--height",
        "256",    "--overlay-wireframe", "--quiet"};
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
  EXPECT_NE(run.err.find("Map Error!: UVW mapping must be set to explicit, aborting.."), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("no image written"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));
  // -q silences warnings, not the plug-in's errors; to standard output nothing is written.
  for (const std::string& target : {out, std::string("-")}) {
    run = Maploom({"render", scene, "-o", target, "--node", "Tri", "-q"});
    EXPECT_EQ(run.status, 1) << target;
    EXPECT_NE(run.err.find("Map Error!: UVW mapping must be set to explicit, aborting.."), std::string::npos)
        << target << ": " << run.err;
    EXPECT_EQ(run.out, "") << target;
    EXPECT_FALSE(fs::exists(out));
  }

  run = Maploom({"render", scene, "-o", out, "--node", "Cam"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("\"Cam\" cannot be picked"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));

  // The same scene drawn without textures succeeds.
  run = Maploom({"render", scene, "-o", out, "--node", "Tri", "--no-texture", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(out));
}

// ---------------------------------------------------------------------------------------
// The command line as a pipeline tool: exit codes, warnings, several nodes and files, output
// conventions.

standalone::ImageData ReadImage(const std::string& path) {
  standalone::ImageData image;
  std::string error;
  EXPECT_TRUE(standalone::ReadImageFile(path, &image, &error)) << error;
  return image;
}

int CountDrawn(const standalone::ImageData& image) {
  return static_cast<int>(image.pixels.size()) - CountAlpha(image, 0);
}

// A model of two materials without texture images (colours only): nothing can be baked, so
// the default draws every face's wireframe, as --no-texture does, not only material ID 1's
// (Use Mat ID is always on while the texture pass is); --texture keeps the plug-in's pass.
TEST_F(CommandLine, AModelWithoutTextureImagesShowsItsWholeWireframe) {
  Write("two.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
  const std::string scene =
      Write("two.obj",
            "mtllib two.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
            "vt 0.1 0.1\nvt 0.4 0.1\nvt 0.4 0.9\nvt 0.1 0.9\nvt 0.6 0.1\nvt 0.9 0.1\nvt 0.9 0.9\nvt 0.6 0.9\n"
            "usemtl red\nf 1/1 2/2 3/3 4/4\nusemtl blue\nf 2/5 5/6 6/7 3/8\n");
  auto render = [&](const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args = {"render",   scene, "-o", (dir / name).string(), "--width", "64",
                                     "--height", "32",  "-q"};
    args.insert(args.end(), more.begin(), more.end());
    Result run = Maploom(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadImage((dir / name).string());
  };
  const standalone::ImageData byDefault = render("default.png", {});
  const standalone::ImageData wireframe = render("wire.png", {"--no-texture"});
  const standalone::ImageData pass = render("pass.png", {"--texture"});
  EXPECT_EQ(byDefault.pixels, wireframe.pixels);
  EXPECT_GT(CountDrawn(wireframe), CountDrawn(pass));
}

// Bad usage exits 2 with the reason, the real limit or the nearest known name, and writes
// nothing; numbers are decimal only.
TEST_F(CommandLine, BadUsageExitsTwoAndSaysWhatWouldBeRight) {
  std::string obj = Write("quad.obj", kQuadObj);
  const std::string out = (dir / "x.png").string();
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"rendr", obj, "-o", out}, "unknown command \"rendr\"; did you mean \"render\"?"},
      {{"render", obj, "-o", out, "--widht", "64"}, "unknown option \"--widht\"; did you mean \"--width\"?"},
      {{"render", obj, "-o", out, "--no-textur"}, "did you mean \"--no-texture\"?"},
      {{"render", obj, "-o", out, "--width", "0x40"},
       "--width: \"0x40\" is not a whole number from 0 to 65535"},
      {{"render", obj, "-o", out, "--width", ""}, "--width: \"\" is not a whole number from 0 to 65535"},
      {{"render", obj, "-o", out, "--width", "-5"}, "from 0 to 65535"},
      {{"render", obj, "-o", out, "--width", "6.5"}, "from 0 to 65535"},
      {{"render", obj, "-o", out, "--mat-id", "10001"},
       "--mat-id: \"10001\" is not a whole number from 0 to 10000"},
      {{"render", obj, "-o", out, "--png-level", "10"}, "from 0 to 9"},
      {{"render", obj, "-o", out, "-j", "0"}, "from 1 to 256"},
      {{"render", obj, "-o", out, "--background", "1,2"}, "is not a colour"},
      {{"render", obj, "-o", out, "--tiles", "grid"}, "expected udim"},
      {{"render", obj, "-o", out, "--tiles", "udim"}, "put {udim} in -o"},
      {{"render", obj, "-o", (dir / "x.{udim}.png").string()}, "only --tiles udim fills"},
      {{"render", obj, obj, "-o", out}, "several scene files need {stem} in -o"},
      {{"render", obj, obj, "-o", "-"}, "-o - writes one image"},
      {{"render", obj, (dir / "sub" / "quad.obj").string(), "-o", (dir / "{stem}.png").string()},
       "would both write"},
      {{"--versoin"}, "unknown option \"--versoin\"; did you mean \"--version\"?"},
      {{"render", obj, "-o", out, "--format", "gif"}, "--format: \"gif\" is not an image format"},
      {{"render", obj, "-o", (dir / "x.xyz").string()}, "cannot tell the image format"},
      {{"render", obj, "-o", out, "--all-nodes", "--node", "A"}, "--all-nodes and --node exclude each other"},
      {{"render", obj}, "--output is required"},
      {{}, "A subcommand is required"},
  };
  for (const Case& c : cases) {
    Result run = Maploom(c.args);
    EXPECT_EQ(run.status, 2) << c.reason << "\n" << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.reason;
  }
  // Leading zeros are decimal: 010 is ten, not octal eight.
  Result run = Maploom({"render", obj, "-o", out, "--width", "010", "--height", "012", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  standalone::ImageData image = ReadImage(out);
  EXPECT_EQ(image.width, 10);
  EXPECT_EQ(image.height, 12);
}

// --jpeg-quality reaches the JPEG writer: a low quality gives a smaller file further from
// the drawn pixels; a quality outside 1..100 is refused before anything is drawn.
TEST_F(CommandLine, JpegQualityTradesSizeForFidelity) {
  std::string obj = Write("quad.obj", kQuadObj);
  const std::string png = (dir / "quad.png").string(), best = (dir / "best.jpg").string(),
                    worst = (dir / "worst.jpg").string();
  const std::vector<std::string> size = {"--width", "64", "--height", "64", "--all-edges", "-q"};
  auto render = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"render", obj});
    args.insert(args.end(), size.begin(), size.end());
    return Maploom(args);
  };
  ASSERT_EQ(render({"-o", png}).status, 0);
  ASSERT_EQ(render({"-o", best, "--jpeg-quality", "100"}).status, 0);
  ASSERT_EQ(render({"-o", worst, "--jpeg-quality", "5"}).status, 0);
  EXPECT_LT(fs::file_size(worst), fs::file_size(best));
  const standalone::ImageData drawn = ReadImage(png), good = ReadImage(best), poor = ReadImage(worst);
  auto distance = [&](const standalone::ImageData& jpeg) {
    double sum = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i)  // JPEG has no alpha: the background is black
      sum += std::abs((drawn.pixels[i].a ? drawn.pixels[i].g : 0) - static_cast<double>(jpeg.pixels[i].g));
    return sum;
  };
  EXPECT_LT(distance(good), distance(poor));

  for (const char* bad : {"0", "101"}) {
    Result run = render({"-o", best, "--jpeg-quality", bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("--jpeg-quality: \"" + std::string(bad) + "\" is not a whole number from 1 to 100"),
              std::string::npos)
        << run.err;
  }
}

// A module without the Extras page draws as written: the command line leaves its own Extras
// defaults aside, takes --as-written (which that module already is), and refuses each Extras
// option given, naming them, as it refuses tiles, which need the page's clip mode.
TEST_F(CommandLine, AModuleWithoutTheExtrasPageDrawsAsWritten) {
  if (MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the module of this build has the Extras page";
  std::string obj = Write("quad.obj", kQuadObj);
  const std::string out = (dir / "quad.png").string();
  const std::vector<std::string> size = {"--width", "64", "--height", "64", "-q"};
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string reason;  // empty: written
    std::string output = "";  // empty: quad.png
  };
  const Case cases[] = {
      {{}, 0, ""},
      {{"--as-written"}, 0, ""},
      {{"--padding", "4", "--fill", "check"}, 1, "the plug-in module has no Extras page, which --padding and --fill need"},
      {{"--no-bake-mirrored"}, 1, "the plug-in module has no Extras page, which --bake-mirrored needs"},
      {{"--tiles", "udim"}, 1, "has no clip mode for the wireframe", (dir / "t.{udim}.png").string()},
  };
  for (const Case& c : cases) {
    fs::remove(out);
    std::vector<std::string> args = {"render", obj, "-o", c.output.empty() ? out : c.output};
    args.insert(args.end(), size.begin(), size.end());
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result run = Maploom(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.reason.empty()) {
      EXPECT_EQ(ReadImage(out).width, 64) << run.err;
    } else {
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

TEST_F(CommandLine, VersionNamesTheProgramAndTheModule) {
  Result run = Maploom({"--version"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("maploom ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("MAPLOOM.dlu: "), std::string::npos) << run.out;
}

// -o - writes the image to standard output: the same bytes as the file, a PNG by default and
// any format with --format.
TEST_F(CommandLine, DashWritesTheImageToStandardOutput) {
  std::string obj = Write("quad.obj", kQuadObj);
  const std::string file = (dir / "quad.png").string();
  ASSERT_EQ(Maploom({"render", obj, "-o", file, "--width", "64", "--height", "64", "-q"}).status, 0);
  Result run = Maploom({"render", obj, "-o", "-", "--width", "64", "--height", "64", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(run.out, bytes);
  std::ofstream(dir / "piped.png", std::ios::binary) << run.out;
  EXPECT_EQ(ReadImage((dir / "piped.png").string()).pixels, ReadImage(file).pixels);

  run = Maploom({"render", obj, "-o", "-", "--format", "tif", "--width", "64", "--height", "64", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ofstream(dir / "piped.tif", std::ios::binary) << run.out;
  EXPECT_EQ(ReadImage((dir / "piped.tif").string()).pixels, ReadImage(file).pixels);
  // Nothing is left in the temporary folder's name space of this test either.
  for (auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".maploom-"), std::string::npos) << entry.path();
}

// An output that is a symlink is written through to its target, which keeps its mode; a
// symlink to a file not there yet creates it.
TEST_F(CommandLine, SymlinkedOutputsAreWrittenThroughAndKeepTheirMode) {
  std::string obj = Write("quad.obj", kQuadObj);
  fs::create_directories(dir / "real");
  const fs::path target = dir / "real" / "layout.png";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(fs::path("real") / "layout.png", dir / "link.png");  // relative to the link's folder
  fs::create_symlink(dir / "link.png", dir / "chain.png");                // a chain of two
  fs::create_symlink(dir / "real" / "new.png", dir / "dangling.png");

  for (const char* link : {"link.png", "chain.png"}) {
    Result run =
        Maploom({"render", obj, "-o", (dir / link).string(), "--width", "32", "--height", "32", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(ReadImage(target.string()).width, 32) << link;
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << link;
  }
  Result run = Maploom(
      {"render", obj, "-o", (dir / "dangling.png").string(), "--width", "32", "--height", "32", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.png"));
  EXPECT_EQ(ReadImage((dir / "real" / "new.png").string()).width, 32);
  for (const auto& folder : {dir, dir / "real"})
    for (auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".maploom-"), std::string::npos) << entry.path();
}

// Each thing the image would hide is one warning line; the image is still written (exit 0),
// -q silences it, and --strict makes it a failure with exit 3 and no file.
TEST_F(CommandLine, WarningsForWhatTheImageHidesAndStrictFailures) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "needs the Extras page: its cases count on the command line's Extras defaults";
  const std::string quad = Write("quad.obj", kQuadObj);
  const std::string noUvs = Write("nouv.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
  // A DAE-like trap: every UV at one point.
  const std::string flat = Write("flat.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1/1 2/1 3/1\n");
  Write("missing.mtl", "newmtl m\nmap_Kd textures/missing.png\n");
  const std::string missing = Write("missing.obj", std::string("mtllib missing.mtl\nusemtl m\n") + kQuadObj);
  // Two materials, the second one's image missing: its one face stays empty.
  fs::copy_file(std::string(MAPLOOM_SOURCE_DIR) + "/examples/photos/checker.png", dir / "a.png");
  Write("two.mtl", "newmtl a\nmap_Kd a.png\nnewmtl b\nmap_Kd b.png\n");
  const std::string twoMaterials = Write("two.obj",
                                         "mtllib two.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                         "usemtl a\nf 1/1 2/2 3/3\nusemtl b\nf 1/1 3/3 4/4\n");
  // The plug-in's own warning: the texture's map channel 3 is not on the mesh.
  const std::string offChannel = Write("off.json", R"({"nodes": [{"name": "Tri",
      "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
               "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.1,0.4]], "faces": [[0,1,2]]}}},
      "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": "a.png", "channel": 3}}}]})");
  // Two nodes whose textures name two missing channels: two warnings of one caption.
  const std::string twoChannels = Write("channels.json", R"({"nodes": [{"name": "A",
      "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
               "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.1,0.4]], "faces": [[0,1,2]]}}},
      "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": "a.png", "channel": 3}}},
     {"name": "B",
      "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
               "channels": {"1": {"verts": [[0.6,0.6],[0.9,0.6],[0.6,0.9]], "faces": [[0,1,2]]}}},
      "material": {"type": "standard", "diffuse": {"type": "bitmap", "image": "a.png", "channel": 4}}}]})");
  struct Case {
    std::string scene;
    std::vector<std::string> extra;
    std::string warning;
  };
  const Case cases[] = {
      {twoChannels,
       {"--all-nodes"},
       "Map Channel Warning!: There are no faces with map channel 3. Ignoring texture map id 1."},
      {twoChannels,
       {"--all-nodes"},
       "Map Channel Warning!: There are no faces with map channel 4. Ignoring texture map id 2."},
      {noUvs, {}, "has no map channel 1 (it has none: the model has no UVs)"},
      {noUvs, {}, "the image is empty: not one pixel was drawn: node \"defaultobject\" has no map channel 1"},
      {quad, {"--channel", "5"}, "has no map channel 5 (it has 1)"},
      {flat, {}, "the UVs of map channel 1 have no area"},
      {quad, {"--ticks"}, "--ticks: node \"defaultobject\" has no selected vertices"},
      {missing,
       {},
       "missing.obj: texture image \"textures/missing.png\" not found: all 2 faces of node \"defaultobject\" "
       "stay empty"},
      {missing,
       {"--no-overlay-wireframe"},
       "the image is empty: not one pixel was drawn: a texture image is missing"},
      {offChannel, {}, "Map Channel Warning!: There are no faces with map channel 3. Ignoring texture map."},
      {twoMaterials,
       {},
       "two.obj: texture image \"b.png\" not found (sub-material 2): 1 face of node \"defaultobject\" stays "
       "empty"},
      {twoMaterials,
       {"--as-written"},
       "\"b.png\" not found (sub-material 2): the faces of node \"defaultobject\" that would take it"},
      {quad, {"--no-texture", "--use-mat-id", "--mat-id", "7"}, "--use-mat-id: no face has material ID 7"},
      // The panel counts material IDs from 1: the quad's faces (ID 0 in the file) are not ID 0.
      {quad, {"--no-texture", "--use-mat-id", "--mat-id", "0"}, "--use-mat-id: no face has material ID 0"},
  };
  const std::string out = (dir / "out.png").string();
  for (const Case& c : cases) {
    std::vector<std::string> args{"render", c.scene, "-o", out, "--width", "32", "--height", "32"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Result run = Maploom(args);
    EXPECT_EQ(run.status, 0) << run.err;
    if (c.scene != offChannel &&
        c.scene != twoChannels) {  // the plug-in's boxes are printed as "Caption: text"
      EXPECT_NE(run.err.find("maploom: warning: "), std::string::npos) << run.err;
    }
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    // A missing image is said once: where the import found it missing and what it leaves empty.
    if (const std::size_t at = run.err.find("texture image \""); at != std::string::npos) {
      EXPECT_EQ(run.err.find("texture image \"", at + 1), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::exists(out)) << c.warning;
    fs::remove(out);

    args.push_back("-q");
    run = Maploom(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << c.warning;
    fs::remove(out);

    args.push_back("--strict");
    run = Maploom(args);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--strict: "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.warning;
    // The plug-in shows its box on the pick and again on the save: it counts, and is
    // printed, once.
    if (c.scene == offChannel || c.scene == twoChannels) {
      EXPECT_EQ(run.err.find(c.warning, run.err.find(c.warning) + 1), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.scene == offChannel ? "--strict: 1 warning;" : "--strict: 2 warnings;"), std::string::npos)
          << run.err;
    }
  }
  // A render with nothing to hide passes --strict; in SVG too, whose lines are not pixels.
  for (const std::string& clean : {out, (dir / "out.svg").string()}) {
    Result run = Maploom({"render", quad, "-o", clean, "--strict"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

// A missing texture image would leave every face and the wireframe undrawn: the wireframe
// is drawn over the (empty) bake instead, exactly as --overlay-wireframe draws it.
TEST_F(CommandLine, AMissingTextureDrawsTheWireframe) {
  Write("missing.mtl", "newmtl m\nmap_Kd missing.png\n");
  const std::string missing = Write("missing.obj", std::string("mtllib missing.mtl\nusemtl m\n") + kQuadObj);
  const std::string out = (dir / "out.png").string(), wire = (dir / "wire.png").string();
  ASSERT_EQ(Maploom({"render", missing, "-o", out, "--width", "64", "--height", "64", "-q"}).status, 0);
  ASSERT_EQ(Maploom({"render", missing, "-o", wire, "--width", "64", "--height", "64", "-q", "--no-texture"})
                .status,
            0);
  standalone::ImageData image = ReadImage(out);
  EXPECT_EQ(image.pixels[48 * 64 + 30], (BMM_Color_64{0, 0xFF00, 0, 0xFFFF}));  // the bottom side, green
  EXPECT_EQ(image.pixels, ReadImage(wire).pixels);
  ASSERT_EQ(Maploom({"render", missing, "-o", out, "--width", "64", "--height", "64", "-q",
                     "--no-overlay-wireframe"})
                .status,
            0);
  EXPECT_EQ(CountDrawn(ReadImage(out)), 0);
}

// Two nodes of a scene file, far apart in space and in the layout, the second rotated:
//
//   layout:  A in (0.1 .. 0.4)², B in (0.6 .. 0.9)², no pixel in common
//
// merged into one layout (--node twice, or --all-nodes) draw exactly the union of their
// single renders.
const char* kTwoNodes = R"({
  "nodes": [
    {"name": "A",
     "mesh": {"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "faces": [[0,1,2],[0,2,3]],
              "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.4,0.4],[0.1,0.4]], "faces": [[0,1,2],[0,2,3]]}}},
     "selection": [0]},
    {"name": "B", "transform": {"rotate": [0, 0, 90], "translate": [5, 0, 0]},
     "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
              "channels": {"1": {"verts": [[0.6,0.6],[0.9,0.6],[0.6,0.9]], "faces": [[0,1,2]]}}},
     "selection": [2]},
    {"name": "Cam", "object": "camera"}
  ]})";

TEST_F(CommandLine, SeveralNodesMergeIntoOneLayout) {
  const std::string scene = Write("two.json", kTwoNodes);
  auto render = [&](const std::vector<std::string>& nodes, const std::string& name) {
    std::vector<std::string> args{"render",   scene, "-o",      (dir / name).string(), "--width", "96",
                                  "--height", "96",  "--ticks", "--all-edges",         "-q"};
    args.insert(args.end(), nodes.begin(), nodes.end());
    Result run = Maploom(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadImage((dir / name).string());
  };
  const standalone::ImageData a = render({"--node", "A"}, "a.png"), b = render({"--node", "B"}, "b.png");
  ASSERT_GT(CountDrawn(a), 0);
  ASSERT_GT(CountDrawn(b), 0);
  standalone::ImageData expected = a;
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    ASSERT_FALSE(a.pixels[i].a != 0 && b.pixels[i].a != 0) << "the fixture's nodes overlap at pixel " << i;
    if (b.pixels[i].a != 0) expected.pixels[i] = b.pixels[i];
  }
  EXPECT_EQ(render({"--node", "A", "--node", "B"}, "ab.png").pixels, expected.pixels);
  EXPECT_EQ(render({"--all-nodes"}, "all.png").pixels, expected.pixels);

  // The output pattern names the merged node.
  Result run = Maploom({"render", scene, "-o", (dir / "{stem}-{node}.png").string(), "--all-nodes", "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "two-A+B.png"));
  // Up to four merged nodes are named in full, more by the first and a count.
  std::string five = R"({"nodes": [)";
  for (const char* name : {"P", "Q", "R", "S", "T"})
    five += std::string(name[0] == 'P' ? "" : ",") + R"({"name": ")" + name + R"(",
        "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
                 "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.1,0.4]], "faces": [[0,1,2]]}}}})";
  const std::string fiveNodes = Write("five.json", five + "]}");
  const std::string named = (dir / "{node}.png").string();
  run = Maploom({"render", fiveNodes, "-o", named, "--node", "P", "--node", "Q", "--node", "R", "--node", "S", "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "P+Q+R+S.png"));
  run = Maploom({"render", fiveNodes, "-o", named, "--all-nodes", "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "P+4more.png"));
  // A node without the layout channel is left out of the merge, and said.
  std::string third = kTwoNodes;
  third.replace(
      third.find("{\"name\": \"Cam\", \"object\": \"camera\"}"), 35,
      "{\"name\": \"C\", \"mesh\": {\"vertices\": [[0,0,0],[1,0,0],[0,1,0]], \"faces\": [[0,1,2]]}}");
  run = Maploom({"render", Write("three.json", third), "-o", (dir / "abc.png").string(), "--all-nodes",
                 "--width", "96", "--height", "96", "--ticks", "--all-edges"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("node \"C\" has no map channel 1 and is left out of the merged layout"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadImage((dir / "abc.png").string()).pixels, expected.pixels);
  // A node's name from the file cannot lead the output into another folder.
  const std::string sly = Write("sly.json", R"({"nodes": [{"name": "../../escape",
      "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
               "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.1,0.4]], "faces": [[0,1,2]]}}}}]})");
  fs::create_directories(dir / "a" / "b");
  run = Maploom({"render", sly, "-o", (dir / "a" / "b" / "{node}.png").string(), "-q"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "a" / "b" / ".._.._escape.png"));
  EXPECT_FALSE(fs::exists(dir / "escape.png"));
  // The camera cannot be merged, an unknown node is named.
  run = Maploom({"render", scene, "-o", (dir / "x.png").string(), "--node", "A", "--node", "Cam"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("\"Cam\" cannot be merged"), std::string::npos) << run.err;
  run = Maploom({"render", scene, "-o", (dir / "x.png").string(), "--node", "A", "--node", "Nope"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no node \"Nope\""), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

// Model files do not make node names unique (FBX, AMF, Collada instances, X3D): the node
// chosen is the node drawn, whatever else shares its name, and a --node name that several
// nodes share says that the first is taken.
TEST_F(CommandLine, NodesThatShareANameAreToldApart) {
  auto render = [&](const std::string& scene, const std::vector<std::string>& extra,
                    const std::string& name) {
    std::vector<std::string> args{"render", scene,      "-o", (dir / name).string(), "--width",
                                  "96",     "--height", "96", "--all-edges"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Maploom(args);
  };
  const std::string original = Write("two.json", kTwoNodes);
  ASSERT_EQ(render(original, {"--node", "A"}, "a.png").status, 0);
  ASSERT_EQ(render(original, {"--all-nodes"}, "ab.png").status, 0);
  const standalone::ImageData a = ReadImage((dir / "a.png").string()),
                              ab = ReadImage((dir / "ab.png").string());

  // The only geometric node, named as the camera before it.
  const std::string behindCamera = Write("camera.json", R"({"nodes": [{"name": "A", "object": "camera"},
      {"name": "A", "mesh": {"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "faces": [[0,1,2],[0,2,3]],
       "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.4,0.4],[0.1,0.4]], "faces": [[0,1,2],[0,2,3]]}}}}]})");
  Result run = render(behindCamera, {}, "camera.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadImage((dir / "camera.png").string()).pixels, a.pixels);

  // Two geometric nodes of one name.
  std::string shared = kTwoNodes;
  shared.replace(shared.find("{\"name\": \"B\""), 12, "{\"name\": \"A\"");
  const std::string twins = Write("twins.json", shared);
  run = render(twins, {"--node", "A"}, "first.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("2 nodes are named \"A\"; --node takes the first of them"), std::string::npos)
      << run.err;
  EXPECT_EQ(ReadImage((dir / "first.png").string()).pixels, a.pixels);
  run = render(twins, {"--node", "A", "--strict"}, "strict.png");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_FALSE(fs::exists(dir / "strict.png"));
  run = render(twins, {"--all-nodes"}, "both.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadImage((dir / "both.png").string()).pixels, ab.pixels);
}

// A batch of three scene files, one broken: the other two are written, the summary says
// so, and the exit status is the failure's; in parallel the same.
TEST_F(CommandLine, ABatchRendersEveryFileAndReportsTheWorst) {
  const std::string one = Write("one.obj", kQuadObj), two = Write("two.json", kTwoNodes);
  const std::string broken = Write("broken.json", "{\"nodes\": [ {\"name\": 3 ");
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    Result run = Maploom(
        {"render", one, broken, two, "-o", (dir / "{stem}.png").string(), "--all-nodes", "-j", jobs, "-q"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("broken.json"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("maploom: 3 scene files: 2 rendered, 1 failed"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(dir / "one.png"));
    EXPECT_TRUE(fs::exists(dir / "two.png"));
    EXPECT_FALSE(fs::exists(dir / "broken.png"));
    fs::remove(dir / "one.png");
    fs::remove(dir / "two.png");
  }
  // All well: exit 0, the summary only without -q.
  Result run = Maploom({"render", one, two, "-o", (dir / "{stem}.png").string(), "--all-nodes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("2 scene files: 2 rendered, 0 failed"), std::string::npos) << run.err;
  // A warning under --strict in one file: that file is refused, the status is 3.
  run = Maploom({"render", one, two, "-o", (dir / "s-{stem}.png").string(), "--all-nodes", "--ticks",
                 "--strict", "-q"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("1 rendered, 0 failed, 1 refused by --strict"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "s-one.png"));
  EXPECT_TRUE(fs::exists(dir / "s-two.png"));
  // A failure ranks above a --strict refusal: exit 1.
  run = Maploom({"render", one, broken, "-o", (dir / "f-{stem}.png").string(), "--ticks", "--strict", "-q"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("0 rendered, 1 failed, 1 refused by --strict"), std::string::npos) << run.err;
  // Renders that end by a signal (here the module crashes as it loads) are failures.
  run = Maploom(
      {"render", one, two, "-o", (dir / "c-{stem}.png").string(), "--module", MAPLOOM_CRASHING_MODULE, "-q"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("the render ended by signal 9"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 scene files: 0 rendered, 2 failed"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "c-one.png"));
  // Warnings of many files meet on one standard error: each names its file, in parallel too.
  run = Maploom(
      {"render", one, two, "-o", (dir / "w-{stem}.png").string(), "--all-nodes", "--ticks", "-j", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("maploom: warning: " + one + ": "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("maploom: warning: --ticks"), std::string::npos) << run.err;
}

// A 65535 x 65535 image needs 32 GiB: the failure says so.
TEST_F(CommandLine, AnImageTooLargeForMemorySaysHowMuchWasAskedFor) {
  if (sysconf(_SC_PHYS_PAGES) * static_cast<double>(sysconf(_SC_PAGE_SIZE)) > 30.0 * (1 << 30))
    GTEST_SKIP() << "this machine could hold the image";
  std::string obj = Write("quad.obj", kQuadObj);
  for (const std::string& target : {(dir / "x.png").string(), std::string("-")}) {
    Result run = Maploom({"render", obj, "-o", target, "--width", "65535", "--height", "65535", "-q"});
    EXPECT_EQ(run.status, 1) << target;
    EXPECT_NE(run.err.find("could not get 32.0 GiB of memory for a 65535 x 65535 image"), std::string::npos)
        << target << ": " << run.err;
    EXPECT_EQ(run.out, "") << target;  // standard output too gets nothing
  }
}

// Islands in UDIM tiles 1001, 1002 and 1011:
//
//   v 1..2 |            |            1011: (0.5 .. 0.9) x (1.5 .. 1.9)
//   v 0..1 | 1001: (0.1 .. 0.4)²  | 1002: (1.6 .. 2.0) x (0.2 .. 0.6)
//
// The 1002 island's right side lies on u = 2, the tile's right edge: moved into 0..1 it is
// u = 1, column W, which wrap mode would draw on column 0. Each tile image must hold only
// its own island, clipped.
const char* kUdimIslands = R"({
  "nodes": [{"name": "Tiles",
    "mesh": {"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0], [2,0,0],[3,0,0],[3,1,0],[2,1,0], [4,0,0],[5,0,0],[5,1,0],[4,1,0]],
             "faces": [[0,1,2],[0,2,3], [4,5,6],[4,6,7], [8,9,10],[8,10,11]],
             "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.4,0.4],[0.1,0.4],
                                          [1.6,0.2],[2.0,0.2],[2.0,0.6],[1.6,0.6],
                                          [0.5,1.5],[0.9,1.5],[0.9,1.9],[0.5,1.9]],
                                "faces": [[0,1,2],[0,2,3], [4,5,6],[4,6,7], [8,9,10],[8,10,11]]}}}}]})";

TEST_F(CommandLine, UdimTilesWriteOneImagePerOccupiedTile) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "needs the Extras page: tiles draw in the Extras page's clip mode";
  const std::string scene = Write("tiles.json", kUdimIslands);
  fs::create_directories(dir / "out");
  Result run = Maploom({"render", scene, "-o", (dir / "out" / "{stem}.{udim}.png").string(), "--tiles",
                        "udim", "--width", "100", "--height", "100", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(dir / "out")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"tiles.1001.png", "tiles.1002.png", "tiles.1011.png"}));

  struct Island {
    std::string file;
    double u0, v0, u1, v1;  // moved into the unit square
  };
  const Island islands[] = {{"tiles.1001.png", 0.1, 0.1, 0.4, 0.4},
                            {"tiles.1002.png", 0.6, 0.2, 1.0, 0.6},
                            {"tiles.1011.png", 0.5, 0.5, 0.9, 0.9}};
  for (const Island& island : islands) {
    const standalone::ImageData image = ReadImage((dir / "out" / island.file).string());
    ASSERT_EQ(image.width, 100);
    // Every drawn pixel within the island's box (one pixel of slack for the row mapping).
    const int x0 = int(100 * island.u0) - 1, x1 = int(100 * island.u1) + 1;
    const int y0 = 99 - int(99 * island.v1) - 1, y1 = 99 - int(99 * island.v0) + 1;
    int inside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        if (image.pixels[static_cast<std::size_t>(y) * 100 + x].a == 0) continue;
        EXPECT_TRUE(x >= x0 && x <= x1 && y >= y0 && y <= y1)
            << island.file << ": drawn at " << x << ", " << y;
        ++inside;
      }
    EXPECT_GT(inside, 60) << island.file;
  }

  // A face of tile 1001 (by its centroid) reaching past u = 1 is cut at the tile's edge,
  // whatever --lines says, not drawn again from the other side:
  //
  //   v 0.4 +                    drawn: u 0.7 .. 1 of the tile;
  //         |  \                 nothing left of u 0.69
  //   v 0.1 +-----|-----+
  //        0.7    1    1.2
  const std::string reaching = Write("reach.json", R"({"nodes": [{"name": "Reach",
      "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
               "channels": {"1": {"verts": [[0.7,0.1],[1.2,0.1],[0.7,0.4]], "faces": [[0,1,2]]}}}}]})");
  for (const char* lines : {"repeat", "wrap", "clip"}) {
    SCOPED_TRACE(lines);
    run = Maploom({"render", reaching, "-o", (dir / "{stem}.{udim}.png").string(), "--tiles", "udim", "--lines", lines,
                   "--width", "100", "--height", "100", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    const standalone::ImageData image = ReadImage((dir / "reach.1001.png").string());
    int drawn = 0, wrapped = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        if (image.pixels[static_cast<std::size_t>(y) * 100 + x].a != 0) (x < 69 ? wrapped : drawn) += 1;
    EXPECT_GT(drawn, 30);
    EXPECT_EQ(wrapped, 0);
  }

  // Faces beyond the tiles are said, not wrapped into one.
  std::string text = kUdimIslands;
  text.replace(text.find("[0.5,1.5]"), 9, "[-3.5,1.5]");
  text.replace(text.find("[0.9,1.5]"), 9, "[-3.1,1.5]");
  text.replace(text.find("[0.9,1.9]"), 9, "[-3.1,1.9]");
  text.replace(text.find("[0.5,1.9]"), 9, "[-3.5,1.9]");
  const std::string outside = Write("outside.json", text);
  run =
      Maploom({"render", outside, "-o", (dir / "{stem}.{udim}.png").string(), "--tiles", "udim", "--strict"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("2 faces of node \"Tiles\" lie outside the UDIM tiles"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir / "outside.1001.png"));
}

// info --json: the same facts as the text, as JSON a program can read.
TEST_F(CommandLine, InfoJsonHoldsTheScenesFacts) {
  Write("missing.mtl", "newmtl m\nmap_Kd missing.png\n");
  const std::string obj = Write("missing.obj", std::string("mtllib missing.mtl\nusemtl m\n") + kQuadObj);
  Result run = Maploom({"info", obj, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json info = nlohmann::json::parse(run.out);
  ASSERT_EQ(info["nodes"].size(), 1u);
  const nlohmann::json& node = info["nodes"][0];
  EXPECT_EQ(node["object"], "geometry");
  EXPECT_EQ(node["faces"], 2);
  EXPECT_EQ(node["vertices"], 4);
  EXPECT_EQ(node["channels"][0]["channel"], 1);
  EXPECT_EQ(node["channels"][0]["mapFaces"], 2);
  EXPECT_EQ(node["material"]["type"], "standard");
  EXPECT_EQ(node["material"]["diffuse"]["image"], "missing.png");
  EXPECT_EQ(node["material"]["diffuse"]["imageFound"], false);
  ASSERT_EQ(info["warnings"].size(), 1u);
  EXPECT_NE(info["warnings"][0].get<std::string>().find("missing.png"), std::string::npos);

  // A scene file's hierarchy, camera and selection.
  run = Maploom({"info", Write("two.json", kTwoNodes), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json two = nlohmann::json::parse(run.out);
  ASSERT_EQ(two["nodes"].size(), 3u);
  EXPECT_EQ(two["nodes"][1]["name"], "B");
  EXPECT_EQ(two["nodes"][1]["selectedVertices"], 1);
  EXPECT_EQ(two["nodes"][2]["object"], "camera");
  EXPECT_EQ(two["nodes"][2]["material"], nullptr);

  // A projection rig says so, as the text does; a plain multi/sub-object material does not.
  Write("m.json", R"({"materials": {"rig": {"type": "projection", "sides": {}},
                                    "multi": {"type": "multi", "slots": [null]}},
                      "nodes": [{"name": "R", "material": "rig", "mesh": {"vertices": [], "faces": []}},
                                {"name": "M", "material": "multi", "mesh": {"vertices": [], "faces": []}}]})");
  run = Maploom({"info", (dir / "m.json").string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json rigs = nlohmann::json::parse(run.out);
  EXPECT_EQ(rigs["nodes"][0]["material"]["type"], "multi");
  EXPECT_EQ(rigs["nodes"][0]["material"]["projection"], true);
  EXPECT_EQ(rigs["nodes"][1]["material"]["projection"], false);
}

// -q: not even the plug-in's Time Warning text, which --spline answers.
TEST_F(CommandLine, QuietPrintsNothingButErrors) {
  const std::string example = std::string(MAPLOOM_SOURCE_DIR) + "/examples/example.json";
  Result run = Maploom({"render", example, "-o", (dir / "x.png").string(), "--spline", "-q", "--width", "64",
                        "--height", "64"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  run = Maploom({"render", example, "-o", (dir / "x.png").string(), "--node", "Nope", "-q"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no node \"Nope\""), std::string::npos) << run.err;
}

// Merged nodes draw what their single renders draw, bake included:
// - a model file's two objects with their own materials and textures (the shipped toy);
// - one projection rig on three nodes, each with the face whose normal is +x in its own space:
//   A as it is (+x photo); B turned by 180° about z, so the face points to -x in the world
//   and takes the -x photo; C mirrored in x, whose world vertices are A's (a normal built
//   from them would say +x) while its own bake turns the normal to -x. Each must take the
//   photo it takes alone.
TEST_F(CommandLine, MergedNodesBakeAsTheyDoAlone) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "needs the Extras page: its models bake their materials by material ID";
  const standalone::WriteOptions options;
  std::string error;
  const BMM_Color_64 red{0xFFFF, 0, 0, 0xFFFF}, green{0, 0xFFFF, 0, 0xFFFF};
  for (const auto& [name, color] : {std::pair{"px.png", red}, std::pair{"nx.png", green}}) {
    const std::vector<BMM_Color_64> pixels(16, color);
    ASSERT_TRUE(
        standalone::WriteImageFile((dir / name).string(), "png", pixels.data(), 4, 4, options, &error))
        << error;
  }
  const std::string rig = Write("rig.json", R"({
    "materials": {"rig": {"type": "projection",
                          "sides": {"+x": {"type": "bitmap", "image": "px.png", "channel": 1},
                                    "-x": {"type": "bitmap", "image": "nx.png", "channel": 1}}}},
    "nodes": [
      {"name": "A", "material": "rig",
       "mesh": {"vertices": [[0,0,0],[0,1,0],[0,0,1]], "faces": [[0,1,2]],
                "channels": {"1": {"verts": [[0.1,0.1],[0.4,0.1],[0.1,0.4]], "faces": [[0,1,2]]}}}},
      {"name": "B", "material": "rig", "transform": {"rotate": [0, 0, 180], "translate": [3, 0, 0]},
       "mesh": {"vertices": [[0,0,0],[0,1,0],[0,0,1]], "faces": [[0,1,2]],
                "channels": {"1": {"verts": [[0.6,0.6],[0.9,0.6],[0.6,0.9]], "faces": [[0,1,2]]}}}},
      {"name": "C", "material": "rig", "transform": {"scale": [-1, 1, 1]},
       "mesh": {"vertices": [[0,0,0],[0,1,0],[0,0,1]], "faces": [[0,1,2]],
                "channels": {"1": {"verts": [[0.6,0.1],[0.9,0.1],[0.6,0.4]], "faces": [[0,1,2]]}}}}
    ]})");
  const std::string toy = std::string(MAPLOOM_SOURCE_DIR) + "/examples/models/toy.obj";
  struct Node {
    std::string name;
    int x = 0, y = 0;         // a pixel inside its face (rig only)
    BMM_Color_64 photo = {};  // the photo it takes there
  };
  struct Case {
    std::string scene;
    std::vector<Node> nodes;
    std::vector<std::string> extra;
  };
  const Case cases[] = {{rig, {{"A", 20, 20, red}, {"B", 84, 84, green}, {"C", 84, 20, green}}, {}},
                        {toy, {{"Body"}, {"Wheel"}}, {"--overlay-wireframe"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    auto render = [&](const std::vector<std::string>& nodes) {
      const std::string out = (dir / "out.png").string();
      std::vector<std::string> args{"render", c.scene, "-o", out, "--width", "128", "--height", "128", "-q"};
      args.insert(args.end(), nodes.begin(), nodes.end());
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      Result run = Maploom(args);
      EXPECT_EQ(run.status, 0) << run.err;
      return ReadImage(out);
    };
    standalone::ImageData expected;
    std::vector<bool> taken;
    for (const Node& node : c.nodes) {
      SCOPED_TRACE(node.name);
      const standalone::ImageData alone = render({"--node", node.name});
      if (expected.pixels.empty()) {
        expected = alone;
        taken.assign(alone.pixels.size(), false);
      }
      ASSERT_EQ(alone.pixels.size(), expected.pixels.size());
      for (std::size_t i = 0; i < alone.pixels.size(); ++i) {
        if (alone.pixels[i].a == 0) continue;
        ASSERT_FALSE(taken[i]) << "the fixture's nodes overlap at pixel " << i;
        taken[i] = true;
        expected.pixels[i] = alone.pixels[i];
      }
      if (c.scene == rig) {
        EXPECT_EQ(
            alone.pixels[static_cast<std::size_t>(127 - node.y) * 128 + static_cast<std::size_t>(node.x)],
            node.photo);
      }
    }
    EXPECT_EQ(render({"--all-nodes"}).pixels, expected.pixels);
  }
}

// A game model's skin named from the game's root ("skins/red.png") is not beside the model:
// --texture-dir names the root, the texture is found and baked, nothing is warned.
TEST_F(CommandLine, TextureDirFindsATextureNotBesideTheModel) {
  fs::create_directories(dir / "game" / "skins");
  fs::create_directories(dir / "game" / "models");
  const std::vector<BMM_Color_64> red(16, BMM_Color_64{0xFFFF, 0, 0, 0xFFFF});
  std::string error;
  ASSERT_TRUE(standalone::WriteImageFile((dir / "game" / "skins" / "red.png").string(), "png", red.data(), 4,
                                         4, standalone::WriteOptions{}, &error))
      << error;
  Write("game/models/quad.mtl", "newmtl m\nmap_Kd skins/red.png\n");
  const std::string obj =
      Write("game/models/quad.obj", std::string("mtllib quad.mtl\nusemtl m\n") + kQuadObj);
  const std::string out = (dir / "out.png").string();

  Result run = Maploom({"render", obj, "-o", out, "--width", "64", "--height", "64"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("--texture-dir DIR looks in more folders"), std::string::npos) << run.err;

  run = Maploom({"render", obj, "-o", out, "--width", "64", "--height", "64", "--strict",
                 "--no-overlay-wireframe", "--texture-dir", (dir / "game").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const standalone::ImageData image = ReadImage(out);
  EXPECT_EQ(image.pixels[32 * 64 + 32], (BMM_Color_64{0xFFFF, 0, 0, 0xFFFF}));  // inside the quad: baked red
  EXPECT_EQ(image.pixels[2 * 64 + 2].a, 0);                                     // outside: background

  // info looks where the render looks: with the folder the image is found, without it not.
  run = Maploom({"info", obj});
  EXPECT_NE(run.out.find("NOT FOUND"), std::string::npos) << run.out;
  run = Maploom({"info", obj, "--texture-dir", (dir / "game").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("NOT FOUND"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("red.png"), std::string::npos) << run.out;
}

// Real files that hide something (Debian's assimp-testmodels; skipped without it): a skin
// named but not shipped, a mesh without UVs, a layout flat on a line. Each is warned, the
// first still shows its wireframe, --strict refuses each.
TEST_F(CommandLine, RealModelsSayWhatTheImageHides) {
  const std::string models = "/usr/share/assimp/models/";
  if (!fs::exists(models + "MD2/faerie.md2")) GTEST_SKIP() << "assimp-testmodels is not installed";
  struct Case {
    std::string file, warning;
    bool drawn;
  };
  const Case cases[] = {
      {"MD2/faerie.md2",
       "faerie.md2: a texture names no image file (the model names no skin): all 654 faces of node "
       "\"faerie\"",
       true},
      {"3DS/fels.3ds", "has no map channel 1 (it has none: the model has no UVs)", false},
      {"B3D/WusonBlitz.b3d", "the UVs of map channel 1 have no area", true},
  };
  const std::string out = (dir / "out.png").string();
  for (const Case& c : cases) {
    if (!fs::exists(models + c.file)) continue;
    Result run =
        Maploom({"render", models + c.file, "-o", out, "--all-nodes", "--width", "256", "--height", "256"});
    EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << c.file << ": " << run.err;
    EXPECT_EQ(CountDrawn(ReadImage(out)) > 0, c.drawn) << c.file;
    fs::remove(out);
    run = Maploom({"render", models + c.file, "-o", out, "--all-nodes", "--strict", "-q"});
    EXPECT_EQ(run.status, 3) << c.file << ": " << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.file;
  }
}

// A batch ended by SIGTERM ends its renders with it: no image appears afterwards, no
// temporary stays, and the batch exits with the shell's code for the signal.
TEST_F(CommandLine, AnInterruptedBatchEndsItsRenders) {
  const std::string a = Write("a.obj", kQuadObj), b = Write("b.obj", kQuadObj);
  fs::create_directories(dir / "out");
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(devnull, fd);
    std::vector<std::string> args{
        MAPLOOM_BINARY, "render", a,    b,   "-o", (dir / "out" / "{stem}.png").string(), "--width", "8000",
        "--height",     "8000",   "-j", "2", "-q"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  bool sent = false;
  for (int i = 0; i < 60000 && !sent; ++i) {  // until a render begins writing
    if (!fs::is_empty(dir / "out"))
      sent = kill(pid, SIGTERM) == 0;
    else
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_TRUE(sent) << "the batch never began writing";
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
  std::this_thread::sleep_for(std::chrono::seconds(2));  // time for a render that was left running
  EXPECT_TRUE(fs::is_empty(dir / "out")) << (*fs::directory_iterator(dir / "out")).path();
}

}  // namespace
