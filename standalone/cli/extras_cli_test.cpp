// The Extras options of maploom end to end: the command line's defaults (mirrored faces
// baked, a model's materials by material ID, a projection rig by normal), --as-written, and
// values refused with their limits.
#include <expat.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs maploom with args, standard error into a file of the test's folder.
Outcome Maploom(const fs::path& dir, std::vector<std::string> args) {
  const std::string errFile = (dir / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string program = MAPLOOM_BINARY;
  std::vector<char*> argv{program.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome run;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errFile);
  run.err.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

class ExtrasCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("maploom_extras_cli_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    for (const auto& [name, colour] : {std::pair{"red.png", BMM_Color_64{0xF000, 0, 0, 0xFFFF}},
                                       std::pair{"blue.png", BMM_Color_64{0, 0, 0xF000, 0xFFFF}},
                                       std::pair{"green.png", BMM_Color_64{0, 0xF000, 0, 0xFFFF}}}) {
      std::string error;
      ASSERT_TRUE(standalone::WriteImageFile((dir / name).string(), "png", &colour, 1, 1, {}, &error))
          << error;
    }
  }
  void TearDown() override { fs::remove_all(dir); }

  // Three quads side by side in a 30 x 10 layout, material IDs 0, 1, 2; the third one's map
  // faces are wound clockwise (a mirrored part of the layout).
  std::string Scene(const std::string& materialType) {
    const std::string slots = R"([{"type": "standard", "diffuse": {"type": "bitmap", "image": "red.png"}},
        {"type": "standard", "diffuse": {"type": "bitmap", "image": "blue.png"}},
        {"type": "standard", "diffuse": {"type": "bitmap", "image": "green.png"}}])";
    const std::string json = materialType == "multi"
                                 ? R"({"type": "multi", "slots": )" + slots + "}"
                                 : R"({"type": "projection", "fallback": {"type": "standard", "diffuse":
                                           {"type": "bitmap", "image": "red.png"}}})";
    const std::string text = R"({"nodes": [{"name": "Quads", "mesh": {
      "vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0],[1,0,0],[2,0,0],[2,1,0],[1,1,0],[2,0,0],[3,0,0],[3,1,0],[2,1,0]],
      "faces": [{"v": [0,1,2], "matId": 0}, {"v": [0,2,3], "matId": 0}, {"v": [4,5,6], "matId": 1},
                {"v": [4,6,7], "matId": 1}, {"v": [8,9,10], "matId": 2}, {"v": [8,10,11], "matId": 2}],
      "channels": {"1": {"verts": [[0.05,0.1],[0.35,0.1],[0.35,0.9],[0.05,0.9],[0.35,0.1],[0.65,0.1],[0.65,0.9],
                                   [0.35,0.9],[0.65,0.1],[0.95,0.1],[0.95,0.9],[0.65,0.9]],
                         "faces": [[0,1,2],[0,2,3],[4,5,6],[4,6,7],[8,10,9],[8,11,10]]}},
      "selection": [0]},
      "material": )" + json + "}]}";
    const fs::path path = dir / "quads.json";
    std::ofstream(path) << text;
    return path.string();
  }

  // The middle pixel of each quad, as 'R', 'B', 'G', '.' (background) or '?'.
  std::string Quads(const std::vector<std::string>& extra) { return Pixels(extra, 5); }

  // The pixels of image row `row` at the quads' middle columns, as Quads gives them.
  std::string Pixels(const std::vector<std::string>& extra, int row) {
    std::vector<std::string> args = {
        "render", Scene(material), "-o", (dir / "out.png").string(), "--width", "30", "--height", "10", "-q",
        "--no-overlay-wireframe"};  // the bake alone
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome run = Maploom(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    standalone::ImageData image;
    std::string error;
    if (!standalone::ReadImageFile((dir / "out.png").string(), &image, &error)) return error;
    std::string out;
    for (int q = 0; q < 3; ++q) {
      const BMM_Color_64 c = image.pixels[static_cast<std::size_t>(row * 30 + 5 + 10 * q)];
      out += c.a == 0 ? '.' : c.r == 0xF000 ? 'R' : c.b == 0xF000 ? 'B' : c.g == 0xF000 ? 'G' : '?';
    }
    return out;
  }

  fs::path dir;
  std::string material = "multi";
};

TEST_F(ExtrasCommandLine, DefaultsBakeAModelsMaterialsByIdAndMirroredFaces) {
  struct Case {
    const char* material;
    std::vector<std::string> args;
    const char* quads;
  };
  const Case cases[] = {
      // Defaults: each quad its own sub-material, the mirrored third one too.
      {"multi", {}, "RBG"},
      {"multi", {"--no-bake-mirrored"}, "RB."},
      {"multi", {"--sub-materials", "material-id", "--bake-mirrored"}, "RBG"},
      // As the plug-in is written: sub-materials 2 and 3 are projections chosen by normal;
      // every face faces +z, where both score 0 and the first found (blue) wins. The mirrored
      // quad is left out.
      {"multi", {"--as-written"}, "BB."},
      {"multi", {"--sub-materials", "normal"}, "BBB"},
      {"multi", {"--as-written", "--bake-mirrored"}, "BBB"},
      // A projection rig is read by normal: here only its fallback is textured.
      {"projection", {}, "RRR"},
      {"projection", {"--sub-materials", "material-id"}, "R.."},
  };
  for (const Case& c : cases) {
    material = c.material;
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    EXPECT_EQ(Quads(c.args), c.quads) << c.material << " " << args;
  }
}

// Padding and a transparent background together, on one thread and on several: every baked
// pixel stays (the mirrored quad's too), and the padding ring is drawn after the clear, so
// row 0, one pixel above the quads (v 0.1 .. 0.9 on 10 rows), takes their colours, opaque.
TEST_F(ExtrasCommandLine, PaddingAndATransparentBackgroundKeepEveryBakedPixel) {
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    setenv("MAPLOOM_THREADS", threads, 1);
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--transparent-background"},
                                                  {"--padding", "2"},
                                                  {"--padding", "2", "--transparent-background"}})
      EXPECT_EQ(Quads(extra), "RBG") << extra.size() << " options";
    EXPECT_EQ(Pixels({"--padding", "2", "--transparent-background"}, 0), "RBG");
    EXPECT_EQ(Pixels({"--transparent-background"}, 0), "...");
  }
  unsetenv("MAPLOOM_THREADS");
}

TEST_F(ExtrasCommandLine, ValuesBeyondTheLimitsAreRefused) {
  const std::string scene = Scene("multi");
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--padding", "65"}, "--padding: \"65\" is not a whole number from 0 to 64"},
      {{"--line-width", "0"}, "--line-width: \"0\" is not a whole number from 1 to 16"},
      {{"--fill-opacity", "101"}, "--fill-opacity: \"101\" is not a whole number from 0 to 100"},
      {{"--fill", "stripes"}, "--fill: \"stripes\" is not one of off, material, island, check"},
      {{"--sub-materials", "id"}, "--sub-materials: \"id\" is not one of normal, material-id"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"render", scene, "-o", (dir / "x.png").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Maploom(dir, args);
    EXPECT_EQ(run.status, 2) << c.reason;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
  }
}

// What an SVG holds: its elements by name, each line's stroke colour, the embedded image.
struct Svg {
  std::map<std::string, int> elements;
  std::map<std::string, int> lineColours;
  std::map<std::string, int> lineWidths;  // by stroke-width
  std::string imageData;                  // the data URL of the <image>
};

void StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* svg = static_cast<Svg*>(data);
  ++svg->elements[name];
  for (int i = 0; attributes[i]; i += 2) {
    const std::string key = attributes[i], value = attributes[i + 1];
    if (std::string(name) == "line" && key == "stroke") ++svg->lineColours[value];
    if (std::string(name) == "line" && key == "stroke-width") ++svg->lineWidths[value];
    if (std::string(name) == "image" && key == "xlink:href") svg->imageData = value;
  }
}

// The SVG file parsed; *why says what is wrong when it is not well-formed XML.
Svg ReadSvg(const fs::path& path, std::string* why) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  Svg svg;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &svg);
  XML_SetElementHandler(parser, StartElement, nullptr);
  const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  *why = parsed ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return svg;
}

std::vector<unsigned char> FromBase64(const std::string& text) {
  std::vector<unsigned char> out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t v = digits.find(c);
    if (v == std::string::npos) continue;  // '=' padding
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// The SVG of the three quads with the wireframe over the bake and ticks at the selected
// vertex: valid XML, one line per stroke in its colour, and an image that is the PNG render
// of the same scene without the strokes, pixel for pixel.
TEST_F(ExtrasCommandLine, SvgKeepsStrokesAsLinesOverTheRasterPart) {
  const std::string scene = Scene("multi");
  const std::vector<std::string> common = {"render", scene, "--width", "30", "--height", "10", "-q"};
  std::vector<std::string> svgArgs = common, pngArgs = common;
  svgArgs.insert(svgArgs.end(), {"-o", (dir / "out.svg").string(), "--overlay-wireframe", "--ticks"});
  pngArgs.insert(pngArgs.end(), {"-o", (dir / "raster.png").string(), "--no-overlay-wireframe"});
  for (const auto& args : {svgArgs, pngArgs}) {
    const Outcome run = Maploom(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  std::string why;
  Svg svg = ReadSvg(dir / "out.svg", &why);
  ASSERT_EQ(why, "");
  EXPECT_EQ(svg.elements["svg"], 1);
  EXPECT_EQ(svg.elements["image"], 1);
  // Each quad: four open sides (green) and its diagonal (white, two faces); the selected
  // vertex is a corner of two faces: two crosses of two strokes (red).
  EXPECT_EQ(svg.elements["line"], 19);
  EXPECT_EQ(svg.lineColours, (std::map<std::string, int>{{"#00ff00", 12}, {"#ffffff", 3}, {"#ff0000", 4}}));

  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(svg.imageData.rfind(prefix, 0), 0u);
  const std::vector<unsigned char> png = FromBase64(svg.imageData.substr(prefix.size()));
  std::ofstream(dir / "embedded.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  standalone::ImageData embedded, raster;
  std::string error;
  ASSERT_TRUE(standalone::ReadImageFile((dir / "embedded.png").string(), &embedded, &error)) << error;
  ASSERT_TRUE(standalone::ReadImageFile((dir / "raster.png").string(), &raster, &error)) << error;
  EXPECT_EQ(png[24], 16);  // 16 bits per channel
  ASSERT_EQ(embedded.width, 30);
  ASSERT_EQ(embedded.height, 10);
  EXPECT_TRUE(embedded.pixels == raster.pixels);

  // Wide strokes keep their width as lines.
  svgArgs.insert(svgArgs.end(), {"--line-width", "4"});
  const Outcome wide = Maploom(dir, svgArgs);
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(ReadSvg(dir / "out.svg", &why).lineWidths, (std::map<std::string, int>{{"4", 19}})) << why;
}

// Real models from the command line: with the defaults every face of the layout is baked,
// mirrored or not, whatever material it has. The layout's area is what the face fill covers
// together with the bake (--fill material at full opacity, drawn over the bake); the bake
// alone must cover all but a seam of it: the fill samples pixel centres, the bake integer
// corners and never column W - 1, so along the islands' sides a row of pixels may differ,
// under 2 % of the area at 512 x 512 for these models. As written, the mirrored faces are
// missing: more than that.
TEST_F(ExtrasCommandLine, RealModelsBakeEveryFaceOfTheirLayout) {
  const std::string models = "/usr/share/assimp/models/";
  if (!fs::exists(models + "Collada/duck.dae")) GTEST_SKIP() << "assimp-testmodels is not installed";
  const std::string spider = (dir / "spider.json").string();
  std::ofstream(spider) << R"({"nodes": [{"name": "Spider", "model": ")" << models << R"(OBJ/spider.obj"}]})";
  struct Case {
    const char* name;
    std::vector<std::string> scene;
    bool mirrored;       // a tenth or more of the layout's faces wound clockwise
    bool manyMaterials;  // several materials on the drawn node
  };
  const Case cases[] = {
      {"duck (mirrored)", {models + "Collada/duck.dae"}, true, false},
      {"textured cube (mirrored)", {models + "3DS/cube_with_diffuse_texture.3DS"}, true, false},
      {"spider (four materials, mirrored legs)", {spider}, false, true},
      {"nine boxes merged (two materials)", {models + "3DS/test1.3ds", "--all-nodes"}, false, true},
  };
  auto opaque = [&](const std::vector<std::string>& extra, std::vector<BMM_Color_64>* pixels) {
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-o", (dir / "real.png").string(), "--width", "512", "--height", "512", "-q"});
    const Outcome run = Maploom(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    standalone::ImageData image;
    std::string error;
    if (!standalone::ReadImageFile((dir / "real.png").string(), &image, &error)) return -1;
    int n = 0;
    for (const BMM_Color_64& p : image.pixels) n += p.a == 0xFFFF;
    if (pixels) *pixels = image.pixels;
    return n;
  };
  for (const Case& c : cases) {
    auto with = [&](std::vector<std::string> more) {
      std::vector<std::string> args = c.scene;
      args.insert(args.end(), more.begin(), more.end());
      return args;
    };
    std::vector<BMM_Color_64> baked, asWritten;
    const int layout = opaque(with({"--fill", "material", "--fill-opacity", "100"}), nullptr);
    const int bake = opaque(c.scene, &baked);
    const int written = opaque(with({"--as-written"}), &asWritten);
    ASSERT_GT(layout, 10000) << c.name;
    EXPECT_GE(bake, layout * 0.98) << c.name;
    if (c.mirrored) {
      EXPECT_LT(written, layout * 0.98) << c.name;
    }
    if (c.manyMaterials) {
      EXPECT_NE(baked, asWritten) << c.name << ": the materials are read by material ID";
    }
  }
}

// A real model of nine boxes with three materials, merged into one node by a scene file (a
// multi/sub-object material in the file's material order, per-face material IDs). The boxes'
// layouts lie on top of each other, so the last box's faces are drawn last: where that box
// alone bakes a pixel, the merged model must bake the same texel: its own material's. As
// written, the merged material's sub-materials are projections and the pixels differ.
TEST_F(ExtrasCommandLine, RealMultiMaterialModelBakesEachFaceWithItsOwnMaterial) {
  const std::string model = "/usr/share/assimp/models/3DS/test1.3ds";
  if (!fs::exists(model)) GTEST_SKIP() << "assimp-testmodels is not installed";
  const std::string scene = (dir / "boxes.json").string();
  std::ofstream(scene) << R"({"nodes": [{"name": "Boxes", "model": ")" << model << R"("}]})";
  auto render = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"-o", (dir / "boxes.png").string(), "--width", "128", "--height", "128", "-q",
                             "--no-overlay-wireframe"});  // the bake alone
    args.insert(args.begin(), "render");
    const Outcome run = Maploom(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    standalone::ImageData image;
    std::string error;
    EXPECT_TRUE(standalone::ReadImageFile((dir / "boxes.png").string(), &image, &error)) << error;
    return image.pixels;
  };
  const std::vector<BMM_Color_64> alone = render({model, "--node", "Box10"});
  const std::vector<BMM_Color_64> merged = render({scene});
  const std::vector<BMM_Color_64> asWritten = render({scene, "--as-written"});
  ASSERT_EQ(alone.size(), merged.size());
  ASSERT_EQ(alone.size(), asWritten.size());
  int baked = 0, same = 0, sameAsWritten = 0;
  for (std::size_t i = 0; i < alone.size(); ++i) {
    if (alone[i].a != 0xFFFF) continue;
    ++baked;
    same += merged[i] == alone[i];
    sameAsWritten += asWritten[i] == alone[i];
  }
  ASSERT_GT(baked, 10000);
  EXPECT_EQ(same, baked);
  EXPECT_LT(sameAsWritten, baked / 2);
}

}  // namespace
