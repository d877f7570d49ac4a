// The studio's calibrated cameras: read as `maploom render` reads them, offered to the
// plug-in with "Project from cameras" ticked, described in /api/scene so that each frustum's
// rays pass through its photo's corners, and the projection's report in the state for the
// image it made (and for no other).
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "extras/cameras/camera_model.h"
#include "standalone/imageio/image_file.h"
#include "standalone/studio/studio_test_support.h"

namespace standalone {
namespace {

constexpr int kProjectFromCameras = 1509;

const fs::path kSource = MAPLOOM_SOURCE_DIR;

// The camera of /api/scene as the host's camera model takes it (the page's fields only).
void LensAndPose(const json& c, CameraIntrinsics* k, CameraPose* pose) {
  k->width = c["width"];
  k->height = c["height"];
  k->cx = c["cx"];
  k->cy = c["cy"];
  if (c["projection"] == "orthographic") {
    k->model = CameraModel::Orthographic;
    k->orthoWidth = c["ortho"][0];
    k->orthoHeight = c["ortho"][1];
  } else {
    k->model = CameraModel::OpenCV;
    k->fx = c["fx"];
    k->fy = c["fy"];
    k->k1 = c["distortion"][0];
    k->k2 = c["distortion"][1];
    k->p1 = c["distortion"][2];
    k->p2 = c["distortion"][3];
  }
  for (int i = 0; i < 9; ++i) pose->R[i] = c["R"][i];
  for (int i = 0; i < 3; ++i) pose->t[i] = c["t"][i];
}

// Where the world point `at` lands in the camera's photo.
CameraPoint Seen(const json& camera, const double at[3]) {
  CameraIntrinsics k;
  CameraPose pose;
  LensAndPose(camera, &k, &pose);
  CameraPoint p;
  EXPECT_TRUE(ProjectWorldPoint(k, pose, at, &p)) << camera["name"];
  return p;
}

// Each frustum drawn from the scene's fields: its edges at depth d run from the centre (a box
// from the z = 0 plane, orthographic) to points the camera sees at its photo's corners, and
// its axis meets the photo at the principal point.
void ExpectFrustumsThroughThePhotosCorners(const json& cameras, double depth) {
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const json& c : cameras) {
    const bool ortho = c["projection"] == "orthographic";
    double centre[3], axisPoint[3];
    for (int k = 0; k < 3; ++k) {
      centre[k] = c["centre"][k];
      axisPoint[k] = centre[k] + depth * c["axis"][k].get<double>();
    }
    const CameraPoint principal = Seen(c, axisPoint);
    EXPECT_NEAR(principal.x, c["cx"].get<double>(), 1e-6) << c["name"];
    EXPECT_NEAR(principal.y, c["cy"].get<double>(), 1e-6) << c["name"];
    EXPECT_NEAR(principal.depth, depth, 1e-6) << c["name"];
    for (int i = 0; i < 4; ++i) {
      double at[3];
      for (int k = 0; k < 3; ++k)
        at[k] = ortho ? c["corners"][i][k].get<double>() + depth * c["axis"][k].get<double>()
                      : centre[k] + depth * c["corners"][i][k].get<double>();
      const CameraPoint p = Seen(c, at);
      EXPECT_NEAR(p.x, corners[i][0] * c["width"].get<double>(), 1e-6) << c["name"] << " corner " << i;
      EXPECT_NEAR(p.y, corners[i][1] * c["height"].get<double>(), 1e-6) << c["name"] << " corner " << i;
      EXPECT_NEAR(p.depth, depth, 1e-6) << c["name"] << " corner " << i;
    }
  }
}

class StudioWithCameras : public StudioApi {
 protected:
  // The crate without its texture image, and its twelve calibrated photos (a COLMAP text
  // model, a barrel lens).
  void SetUp() override {
    // The studio refuses photos when the module has no Project from cameras control.
    if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the projection is the Extras page's";
    for (const char* name : {"crate.obj", "crate.mtl"})
      fs::copy_file(kSource / "examples/models" / name, fs::path(folder.path) / name);
    scenePath = folder.path + "/crate.obj";
    cameras.camerasPath = (kSource / "examples/cameras/crate/sparse").string();
    Begin(false);
  }
  json Scene() { return json::parse(client->Get("/api/scene", Headers())->body); }
  // `maploom render` of the crate with the same cameras and `flags`: its --report file's text.
  std::string CommandLineReport(const std::string& flags) {
    const std::string out = folder.path + "/cli.png", reportPath = folder.path + "/cli.json";
    const std::string command = std::string(MAPLOOM_BINARY) + " render '" + scenePath + "' --cameras '" +
                                cameras.camerasPath + "' " + flags + " --quiet --module '" + MAPLOOM_MODULE_PATH +
                                "' --report '" + reportPath + "' -o '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return std::string((std::istreambuf_iterator<char>(std::ifstream(reportPath).rdbuf())), {});
  }
  // The state's report holds the command line's figures, the timings aside.
  static void ExpectSameFigures(const json& report, const json& cli) {
    for (const char* key : {"faces", "facesUnseen", "texels", "texelsSeen", "texelsUnseen", "seamStep", "levelled"})
      EXPECT_EQ(report[key], cli[key]) << key;
    ASSERT_EQ(report["cameras"].size(), cli["cameras"].size());
    for (std::size_t i = 0; i < cli["cameras"].size(); ++i)
      for (const char* key : {"name", "photo", "texels", "share", "gain", "colour"})
        EXPECT_EQ(report["cameras"][i][key], cli["cameras"][i][key]) << i << " " << key;
  }
  static bool Ticked(const json& state, int page, int id) {
    for (const json& c : state["pages"][page]["controls"])
      if (c["id"] == id) return c["checked"];
    ADD_FAILURE() << "no control " << id << " on page " << page;
    return false;
  }
};

TEST_F(StudioWithCameras, TheCamerasAreInTheSceneAsFrustumsThroughTheirPhotosCorners) {
  const json scene = Scene();
  const json& list = scene["cameras"];
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0]["name"], "cam01.png");
  EXPECT_EQ(list[0]["photo"], "cam01.png");
  EXPECT_EQ(list[0]["projection"], "perspective");
  EXPECT_EQ(list[0]["width"], 320);
  EXPECT_EQ(list[0]["height"], 240);
  EXPECT_NE(list[0]["distortion"][0], 0) << "the crate's photos have a barrel lens, undone at the corners";
  for (const json& c : list) {
    // The centre is where the pose puts the camera: R·C + t = 0.
    for (int row = 0; row < 3; ++row) {
      double x = c["t"][row];
      for (int k = 0; k < 3; ++k) x += c["R"][3 * row + k].get<double>() * c["centre"][k].get<double>();
      EXPECT_NEAR(x, 0, 1e-9) << c["name"];
    }
  }
  for (double depth : {0.5, 3.0}) ExpectFrustumsThroughThePhotosCorners(list, depth);
  // The views are still framed on the crate alone.
  const double crate[6] = {0, 0, 0, 1, 1, 1};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(scene["bounds"][k].get<double>(), crate[k], 1e-3) << k;
}

// The report is the one `maploom render --as-written --report` writes for the same settings
// (the plug-in's own defaults, which the studio starts with), and it goes with its image: a
// redraw without the projection takes it away, one with it brings it back.
TEST_F(StudioWithCameras, TheProjectionsReportIsInTheStateForTheImageItMade) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the projection is the Extras page's";
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  json state = json::parse(client->Get("/api/state", Headers())->body);
  EXPECT_TRUE(state["projection"].is_null());
  EXPECT_TRUE(Ticked(state, 1, kProjectFromCameras)) << "ticked for the cameras' photos";

  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  auto [status, picked] = Post("/api/viewport/pick-node", {{"node", 0}}, session);
  ASSERT_EQ(status, 200);
  ASSERT_TRUE(picked["picked"]);
  const json report = picked["state"]["projection"];
  ASSERT_TRUE(report.is_object()) << picked["state"].dump();
  // The photos stand in for the missing texture image: no faces left empty, no empty image.
  for (const json& w : picked["state"]["warnings"])
    EXPECT_EQ(w["kind"], "startup") << w["text"];

  const std::string written = CommandLineReport("--as-written");
  const json cli = json::parse(written);
  ExpectSameFigures(report, cli);
  ASSERT_EQ(report["cameras"].size(), 12u);
  const json sceneCameras = Scene()["cameras"];
  for (std::size_t i = 0; i < 12; ++i)
    EXPECT_EQ(report["cameras"][i]["colour"], sceneCameras[i]["colour"]) << "the frustum in its label colour";
  ASSERT_EQ(report["timings"].size(), cli["timings"].size());
  std::size_t at = 0;
  const nlohmann::ordered_json inOrder = nlohmann::ordered_json::parse(written);
  for (const auto& [name, seconds] : inOrder["timings"].items())
    EXPECT_EQ(report["timings"][at++]["step"], name) << "in the pass's order";
  EXPECT_FALSE(report.contains("image"));

  struct Step {
    const char* what;
    bool projected;
  };
  for (const Step& step : {Step{"unticked: drawn without the photos", false}, Step{"ticked again", true}}) {
    const std::uint64_t before = state["image"]["version"];
    auto [s, ticked] = Post("/api/action", {{"page", 1}, {"id", kProjectFromCameras}, {"action", "click"}}, session);
    ASSERT_EQ(s, 200) << step.what;
    state = ticked["state"];
    EXPECT_GT(state["image"]["version"].get<std::uint64_t>(), before) << step.what << ": redrawn";
    EXPECT_EQ(state["projection"].is_object(), step.projected) << step.what;
  }
  // A change that draws nothing keeps the image's report.
  auto [s3, ended] = Post("/api/pick-mode/end", json::object(), session);
  EXPECT_TRUE(ended["state"]["projection"].is_object());
}

// Defaults for real models with photos are what `maploom render` does with them: the texture
// pass on though the crate has no texture image to draw, no wireframe over the photos,
// "Project from cameras" ticked again; the image is render's.
TEST_F(StudioWithCameras, DefaultsForRealModelsAreWhatRenderDoesWithThePhotos) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the projection is the Extras page's";
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  ASSERT_TRUE(Post("/api/viewport/pick-node", {{"node", 0}}, session).second["picked"]);
  for (const auto& [page, id] : {std::pair{1, kProjectFromCameras}, std::pair{0, 1019 /* Texture Map Triangles */}})
    ASSERT_EQ(Post("/api/action", {{"page", page}, {"id", id}, {"action", "click"}}, session).first, 200);
  auto [status, defaults] = Post("/api/defaults", json::object(), session);
  ASSERT_EQ(status, 200) << defaults.dump();
  const json& state = defaults["state"];
  EXPECT_TRUE(Ticked(state, 1, kProjectFromCameras));
  EXPECT_TRUE(Ticked(state, 0, 1019)) << "Texture Map Triangles";
  EXPECT_FALSE(Ticked(state, 0, 1020)) << "Overlay Wireframe";
  ASSERT_TRUE(state["projection"].is_object()) << state.dump();
  ExpectSameFigures(state["projection"], json::parse(CommandLineReport("")));
}

// A scene file's own cameras, with --camera-transform, and again after --watch loads it
// changed. One orthographic camera above a 2 × 1 quad, looking down, its photo 4 × 2 pixels:
//
//        centre (1, 0.5, 5), axis -z
//     (0,1) +--------+ (2,1)     the photo's top-left corner over (0, 1)
//           |  quad  |
//     (0,0) +--------+ (2,0)
class StudioOnASceneWithCameras : public StudioApi {
 protected:
  void SetUp() override {}
  void Write(bool withCamera) {
    json scene = {
        {"nodes",
         {{{"name", "Quad"},
           {"mesh",
            {{"vertices", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
             {"faces", {{0, 1, 2}, {0, 2, 3}}},
             {"channels", {{"1", {{"verts", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {"faces", {{0, 1, 2}, {0, 2, 3}}}}}}}}}}}}};
    if (withCamera)
      scene["cameras"] = {{{"name", "top"},
                           {"image", "top.png"},
                           {"width", 4},
                           {"height", 2},
                           {"ortho", {2, 1}},
                           {"R", {1, 0, 0, 0, -1, 0, 0, 0, -1}},
                           {"t", {-1, 0.5, 5}}}};
    const std::string staged = folder.path + "/staged.json";
    std::ofstream(staged) << scene.dump();
    fs::rename(staged, scenePath);
  }
  void Start(const std::string& transform) {
    const std::vector<BMM_Color_64> pixels(8, BMM_Color_64{0x8000, 0x4000, 0x2000, 0xffff});
    std::string error;
    ASSERT_TRUE(WriteImageFile(folder.path + "/top.png", "png", pixels.data(), 4, 2, WriteOptions{}, &error)) << error;
    scenePath = folder.path + "/scene.json";
    Write(true);
    if (!transform.empty()) {
      cameras.transformPath = folder.path + "/move.txt";
      std::ofstream(cameras.transformPath) << transform;
    }
    Begin(true);
  }
  json Scene() { return json::parse(client->Get("/api/scene", Headers())->body); }
};

TEST_F(StudioOnASceneWithCameras, AnOrthographicCameraIsABoxOverWhatItSees) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the projection is the Extras page's";
  struct Case {
    const char* what;
    const char* transform;
    double lift;  // how far the transform moves the camera up
  };
  const Case cases[] = {
      {"as written", "", 0},
      {"moved up by --camera-transform", "1 0 0 0\n0 1 0 0\n0 0 1 1.5\n0 0 0 1\n", 1.5},
  };
  for (const Case& c : cases) {
    Start(c.transform);
    const json list = Scene()["cameras"];
    ASSERT_EQ(list.size(), 1u) << c.what;
    const json& top = list[0];
    EXPECT_EQ(top["projection"], "orthographic") << c.what;
    EXPECT_EQ(top["ortho"], json({2, 1})) << c.what;
    EXPECT_FALSE(top.contains("fx")) << c.what;
    const double corners[4][3] = {{0, 1, 5}, {2, 1, 5}, {2, 0, 5}, {0, 0, 5}};
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(top["corners"][i][k].get<double>(), corners[i][k] + (k == 2 ? c.lift : 0), 1e-9)
            << c.what << " corner " << i;
    EXPECT_NEAR(top["centre"][2].get<double>(), 5 + c.lift, 1e-9) << c.what;
    EXPECT_EQ(top["axis"], json({0, 0, -1})) << c.what;
    ExpectFrustumsThroughThePhotosCorners(list, 5 + c.lift);
    TearDown();
  }
}

// Loaded again without its cameras, the scene offers the plug-in none: a pick draws no
// projection (and nothing is left pointing at the old photos).
TEST_F(StudioOnASceneWithCameras, AReloadWithoutCamerasTakesThemAway) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the projection is the Extras page's";
  Start("");
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  ASSERT_EQ(Scene()["cameras"].size(), 1u);
  Write(false);
  ASSERT_TRUE(events.WaitFor([](const std::string& name, const json&) { return name == "scene"; }));
  EXPECT_TRUE(Scene()["cameras"].empty());
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  auto [status, picked] = Post("/api/viewport/pick-node", {{"node", 0}}, session);
  ASSERT_EQ(status, 200);
  ASSERT_TRUE(picked["picked"]);
  EXPECT_TRUE(picked["state"]["projection"].is_null());
  EXPECT_TRUE(picked["state"]["image"]["open"]);
}

// What cannot start says why, naming the file; a scene without cameras has none.
TEST(StudioCameraOptions, RefusedAsTheCommandLineRefusesThem) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::string cameras, transform;  // --cameras, --camera-transform
    const char* said;
  };
  const std::string missing = folder.path + "/no-such-model";
  std::ofstream(folder.path + "/move.txt") << "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
  const Case cases[] = {
      {"a cameras path that is not there", missing, "", "no-such-model: no such file or folder"},
      {"a transform without cameras", "", folder.path + "/move.txt", "--camera-transform needs cameras"},
  };
  for (const Case& c : cases) {
    StudioOptions o;
    o.scenePath = (kSource / "examples/example.json").string();
    o.scene.modulePath = MAPLOOM_MODULE_PATH;
    o.startFolder = folder.path;
    o.cameras.camerasPath = c.cameras;
    o.cameras.transformPath = c.transform;
    Studio studio(o);
    std::string error;
    EXPECT_FALSE(studio.Start(&error)) << c.what;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
  }
  // --photos without --cameras is a usage error of the command itself.
  const std::string command = std::string(MAPLOOM_BINARY) + " studio '" + (kSource / "examples/example.json").string() +
                              "' --no-browser --photos '" + folder.path + "' 2>&1";
  FILE* run = popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string printed;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, run)) printed += buffer;
  const int status = pclose(run);
  EXPECT_EQ(WEXITSTATUS(status), 2) << printed;
  EXPECT_NE(printed.find("--photos needs --cameras"), std::string::npos) << printed;
}

TEST_F(StudioApi, ASceneWithoutCamerasHasNone) {
  EXPECT_EQ(json::parse(client->Get("/api/scene", Headers())->body)["cameras"], json::array());
  EXPECT_TRUE(json::parse(client->Get("/api/state", Headers())->body)["projection"].is_null());
}

}  // namespace
}  // namespace standalone
