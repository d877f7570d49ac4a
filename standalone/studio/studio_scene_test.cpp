// The scene as the page's views get it (quantised vertices and each visible edge once,
// bounds of the geometric nodes), and what the page is told beside the image: the command
// line's warnings for the picked node, the defaults for real models, a stale image after
// --watch reloads, a deleted scene file, progress and finished saves.
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <set>

#include "standalone/studio/scene_geometry.h"
#include "standalone/studio/studio_test_support.h"

namespace standalone {
namespace {

// A node's vertices out of the binary block, back in world units.
std::vector<Point3> Vertices(const json& index, const std::string& binary, const json& node) {
  // Six numbers, the three minimums and then the three maximums, which is why the maximum of axis
  // k is read at k + 3.
  const json& q = index["quantBounds"];
  std::vector<Point3> out;
  const std::size_t at = node["vertexOffset"], count = node["vertexCount"];
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t v[3];
    // Each vertex is three 16-bit numbers, six bytes. memcpy reads them whatever the alignment of
    // the string's buffer.
    std::memcpy(v, binary.data() + at + 6 * i, 6);
    float c[3];
    // Maps 0..65535 back onto the axis: with bounds 0 to 2, 0 gives 0, 65535 gives 2 and 32768
    // gives about 1.00002. Results are therefore near the original value, not always equal to it.
    for (int k = 0; k < 3; ++k)
      c[k] = q[k].get<float>() + v[k] / 65535.0f * (q[k + 3].get<float>() - q[k].get<float>());
    out.push_back({c[0], c[1], c[2]});
  }
  return out;
}

// Each edge as its two world points, the lower first, for comparing sets of edges.
std::set<std::pair<std::array<float, 3>, std::array<float, 3>>> Edges(const json& index,
                                                                      const std::string& binary,
                                                                      const json& node) {
  const std::vector<Point3> v = Vertices(index, binary, node);
  std::set<std::pair<std::array<float, 3>, std::array<float, 3>>> out;
  const std::size_t at = node["edgeOffset"], count = node["edgeCount"];
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t e[2];
    // An edge is two 32-bit vertex indices, eight bytes.
    std::memcpy(e, binary.data() + at + 8 * i, 8);
    EXPECT_LT(e[0], v.size());
    EXPECT_LT(e[1], v.size());
    // EXPECT_LT records a failure but doesn't stop, so a bad edge has to be skipped before it is
    // used as an index.
    if (e[0] >= v.size() || e[1] >= v.size()) continue;
    // Three decimals hide the quantising error, so corners can be compared exactly: over a width
    // of 2 one step is about 0.00003.
    auto round = [](const Point3& p) {
      return std::array<float, 3>{std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000,
                                  std::round(p.z * 1000) / 1000};
    };
    auto a = round(v[e[0]]), b = round(v[e[1]]);
    // Ordering the ends makes 0-2 and 2-0 the same entry. An edge stored twice then shrinks the
    // set below edgeCount, which is how the test notices a duplicate.
    out.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
  }
  return out;
}

// A quad of two triangles on z = 0, x 0..2, y 0..1, and a lamp without a mesh at (10, 10, 10):
//
//   3 ------ 2
//   |      / |     faces 0-1-2 and 0-2-3; the diagonal 0-2 hidden in both, or shown in both
//   |    /   |     (then it is still one edge)
//   0 ------ 1
TEST(SceneGeometry, EachVisibleEdgeOnceWithVerticesQuantisedInTheGeometricBounds) {
  struct Case {
    const char* what;
    DWORD firstFlags, secondFlags;  // EDGE_A: v0-v1, EDGE_B: v1-v2, EDGE_C: v2-v0
    std::size_t maxEdges;
    std::size_t edges;
    bool diagonal;
    bool reduced;
  };
  // First case: face 0-1-2 shows 0-1 and 1-2, face 0-2-3 shows 2-3 and 3-0, four in all. Second:
  // three and three, less the shared diagonal, is five. Third: with a budget of 1 the three edges
  // of the first face remain, the diagonal among them, and the result is marked reduced.
  const Case cases[] = {
      {"diagonal hidden", EDGE_A | EDGE_B, EDGE_B | EDGE_C, 400000, 4, false, false},
      {"diagonal shown in both faces", EDGE_ALL, EDGE_ALL, 400000, 5, true, false},
      {"over the edge budget: the first face only", EDGE_ALL, EDGE_ALL, 1, 3, true, true},
  };
  for (const Case& c : cases) {
    SceneNode root("root");
    Mesh mesh;
    mesh.setNumVerts(4);
    mesh.setVert(0, {0, 0, 0});
    mesh.setVert(1, {2, 0, 0});
    mesh.setVert(2, {2, 1, 0});
    mesh.setVert(3, {0, 1, 0});
    mesh.setNumFaces(2);
    mesh.faces()[0] = {{0, 1, 2}, 0, c.firstFlags};
    mesh.faces()[1] = {{0, 2, 3}, 0, c.secondFlags};
    auto quad = std::make_unique<SceneNode>("Quad");
    quad->SetObject(std::make_shared<GeomObject>(mesh));
    root.Adopt(std::move(quad));
    // A node with a place but no object: it has to widen allBounds and leave bounds and the
    // quantising alone.
    auto lamp = std::make_unique<SceneNode>("Lamp");
    Matrix3 at;
    at.SetTrans({10, 10, 10});
    lamp->SetTransform(at);
    root.Adopt(std::move(lamp));

    const SceneGeometry g = BuildSceneGeometry(root, 0, c.maxEdges);
    EXPECT_EQ(g.index["bounds"], json({0, 0, 0, 2, 1, 0})) << c.what << ": the lamp is left out";
    EXPECT_EQ(g.index["allBounds"], json({0, 0, 0, 10, 10, 10})) << c.what;
    EXPECT_EQ(g.index["reduced"], c.reduced) << c.what;
    EXPECT_EQ(g.index["binaryBytes"], g.binary.size()) << c.what;
    const json& nodes = g.index["nodes"];
    // ASSERT rather than EXPECT, because the lines below index both nodes.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]["edgeCount"], c.edges) << c.what;
    // The edge indices are four bytes wide, so their block has to start at a multiple of four,
    // even though six-byte vertices come in the same binary.
    EXPECT_EQ(nodes[0]["edgeOffset"].get<std::size_t>() % 4, 0u);
    EXPECT_EQ(nodes[1]["vertexCount"], 0) << c.what;
    EXPECT_EQ(nodes[1]["position"], json({10, 10, 10}));
    const auto edges = Edges(g.index, g.binary, nodes[0]);
    // edgeCount was checked above; the same number of distinct edges shows that none is repeated.
    EXPECT_EQ(edges.size(), c.edges) << c.what;
    // The lookups must give the lower point first, as Edges stores them.
    EXPECT_TRUE(edges.count({{0, 0, 0}, {2, 0, 0}})) << c.what << ": the bottom side";
    EXPECT_EQ(edges.count({{0, 0, 0}, {2, 1, 0}}), c.diagonal ? 1u : 0u) << c.what << ": the diagonal";
  }
}

TEST_F(StudioApi, TheSceneIndexAndItsBinaryBlockDrawTheExampleBox) {
  auto index = client->Get("/api/scene", Headers());
  auto binary = client->Get("/api/scene.bin", Headers());
  // Both replies have to exist before they are dereferenced; a failed connection gives an empty
  // result.
  ASSERT_TRUE(index && binary);
  ASSERT_EQ(binary->status, 200);
  EXPECT_EQ(binary->get_header_value("Content-Type"), "application/octet-stream");
  const json scene = json::parse(index->body);
  EXPECT_EQ(scene["binaryBytes"], binary->body.size());
  // The box: x 0..2, y 0..1.5, z 0..1; the camera and the light lie outside it.
  const json& bounds = scene["bounds"];
  const double expected[6] = {0, 0, 0, 2, 1.5, 1};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(bounds[k].get<double>(), expected[k], 1e-6) << k;
  // The box alone is 2 wide, so an extent above 2.5 shows that nodes outside it are counted in
  // allBounds.
  EXPECT_GT(scene["allBounds"][3].get<double>() - scene["allBounds"][0].get<double>(), 2.5);
  const json* box = nullptr;
  for (const json& n : scene["nodes"])
    if (n["name"] == "Box") box = &n;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ((*box)["vertexCount"], 8);
  // Two rings of four edges and the four that join them make twelve.
  EXPECT_EQ((*box)["edgeCount"], 12) << "an open box: four sides' quads, their diagonals hidden";
  // Each coordinate must lie on one of the box's two planes, so the smaller of the two distances
  // has to be about 0. The tolerance leaves room for quantising: 2 / 65535 is about 0.00003.
  for (const Point3& p : Vertices(scene, binary->body, *box)) {
    EXPECT_NEAR(std::min(std::fabs(p.x), std::fabs(p.x - 2)), 0, 1e-4);
    EXPECT_NEAR(std::min(std::fabs(p.y), std::fabs(p.y - 1.5f)), 0, 1e-4);
  }
}

class StudioOnAModel : public StudioApi {
 protected:
  // The crate without its texture image.
  void SetUp() override {
    const fs::path models = fs::path(MAPLOOM_SOURCE_DIR) / "examples" / "models";
    // The material file comes along but the image it names does not, which sets off the
    // missing-texture warnings.
    for (const char* name : {"crate.obj", "crate.mtl"})
      fs::copy_file(models / name, fs::path(folder.path) / name);
    // Set before Begin, so the studio starts with the crate from the test's own folder.
    scenePath = folder.path + "/crate.obj";
    Begin(false);
  }
  static std::vector<std::string> Warnings(const json& state, const std::string& kind) {
    std::vector<std::string> out;
    for (const json& w : state["warnings"])
      if (w["kind"] == kind) out.push_back(w["text"]);
    return out;
  }
};

TEST_F(StudioOnAModel, AMissingTextureIsSaidBesideTheImageAndTheDefaultsShowTheLayout) {
  // Skipped at run time, so the test still compiles in builds without the extras.
  if (!MAPLOOM_WITH_EXTRAS)
    GTEST_SKIP() << "needs the Extras page: the defaults for real models set its controls";
  EventReader events(studio->port(), studio->token());
  // The posts below send this session with them; SessionOk answers 409 to a request whose session
  // is not the current one.
  const std::string session = events.Session();
  auto state = json::parse(client->Get("/api/state", Headers())->body);
  // Nothing is picked yet, so the import's warning still stands under "startup". After the pick it
  // moves into the render checks and must be gone from here.
  ASSERT_EQ(Warnings(state, "startup").size(), 1u);
  EXPECT_NE(Warnings(state, "startup")[0].find("\"crate.png\" not found"), std::string::npos);

  // Picking takes two requests: the button puts the panel into pick mode, then the node is chosen
  // by its index.
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  auto [status, picked] = Post("/api/viewport/pick-node", {{"node", 0}}, session);
  ASSERT_EQ(status, 200);
  ASSERT_TRUE(picked["picked"]);
  EXPECT_TRUE(Warnings(picked["state"], "startup").empty()) << "said once, in the line about the faces";
  const std::vector<std::string> render = Warnings(picked["state"], "render");
  // Guards render[0] below; the later ASSERT on the size does the same for render[1].
  ASSERT_FALSE(render.empty());
  EXPECT_NE(render[0].find("\"crate.png\" not found: all 12 faces of node \"Crate\" stay empty"),
            std::string::npos)
      << render[0];
  EXPECT_NE(render[0].find("tick Overlay Wireframe"), std::string::npos) << render[0];
  ASSERT_EQ(render.size(), 2u);
  // The second warning comes from Recheck, which adds it after the node's own checks, hence its
  // place at the end.
  EXPECT_EQ(
      render[1],
      "the image is empty: not one pixel was drawn: a texture image is missing and Overlay Wireframe is off");
  // The same advice exists for the command line; the page must name the checkbox and not the
  // option.
  EXPECT_EQ(render[0].find("--no-overlay-wireframe"), std::string::npos) << "the page's words: " << render[0];
  EXPECT_NE(render[0].find("(maploom studio --texture-dir DIR looks in more folders)"), std::string::npos)
      << render[0];

  auto [s2, defaults] = Post("/api/defaults", json::object(), session);
  ASSERT_EQ(s2, 200);
  std::vector<std::string> labels;
  for (const json& a : defaults["applied"]) labels.push_back(a["label"]);
  // Bake mirrored faces is on the Extras page, which a module may not have.
  const bool extras = defaults["state"]["pages"].size() > 1;
  // Compares two truths: the label has to be listed when there is a second page and has to be
  // missing when there is none.
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "Bake mirrored faces") != labels.end(), extras);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Overlay Wireframe"), labels.end());
  EXPECT_EQ((*Control(defaults["state"], 1020))["checked"], true);
  // No texture image to take the size from: the command line's 1024 x 1024.
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Width"), labels.end());
  // The panel's controls and the image have to agree: a changed spinner alone wouldn't show that
  // the picture was drawn again.
  EXPECT_EQ((*Control(defaults["state"], kWidthSpinner))["value"], 1024);
  EXPECT_EQ((*Control(defaults["state"], 1049))["value"], 1024);
  EXPECT_EQ(defaults["state"]["image"]["width"], 1024) << "the open image drawn again at that size";
  // With the wireframe on, pixels are drawn without the texture, so both the advice to tick it and
  // the empty-image warning must have gone. Other render warnings may remain.
  for (const std::string& w : Warnings(defaults["state"], "render")) {
    EXPECT_EQ(w.find("tick Overlay Wireframe"), std::string::npos) << "ticked now: " << w;
    EXPECT_EQ(w.find("the image is empty"), std::string::npos) << "the wireframe is drawn now: " << w;
  }
  // Pressed again, nothing is left to change.
  EXPECT_TRUE(Post("/api/defaults", json::object(), session).second["applied"].empty());
}

TEST_F(StudioApi, ProgressAndAFinishedSaveAreTold) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  // The save below needs an image, so a missed pick ends the test here.
  ASSERT_TRUE(
      Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session).second["picked"]);
  // Waits for a progress event sent while the action was running: BitmapCreated names the step
  // "drawing" for the first image and "baking" for later ones.
  EXPECT_TRUE(events.WaitFor([](const std::string& name, const json& p) {
    return name == "progress" && p["busy"] == true && p.value("step", "") == "drawing" &&
           p.value("images", 0) >= 1;
  }));
  // Sent from another thread because the request doesn't return until the file dialog is answered.
  // Posted from this thread, it would block before the answer below could be sent.
  auto save = std::async(std::launch::async, [&] {
    return Post("/api/action", {{"page", 0}, {"id", kSaveImage}, {"action", "click"}}, session);
  });
  // The dialog's id is known only from the published state, and the answer has to carry it.
  auto shown = events.WaitFor([](const std::string& name, const json& s) {
    return name == "state" && s["dialog"].is_object() && s["dialog"]["kind"] == "file";
  });
  ASSERT_TRUE(shown);
  // Answer 1 is OK; the name given here becomes the save target.
  Post("/api/answer", {{"dialog", (*shown)["dialog"]["id"]}, {"answer", 1}, {"file", "done.png"}}, session);
  // The action can finish only after the answer, so this waits for the whole save.
  EXPECT_EQ(save.get().first, 200);
  auto saved = events.WaitFor([](const std::string& name, const json&) { return name == "saved"; });
  ASSERT_TRUE(saved);
  // The event carries the bare name in "file" and the full path in "path"; the width is that of
  // the image on show.
  EXPECT_EQ((*saved)["file"], "done.png");
  EXPECT_EQ((*saved)["width"], 640);
  EXPECT_TRUE(fs::exists((*saved)["path"].get<std::string>()));
}

// The status line names what was done in the panel's words, never a control's number.
TEST_F(StudioApi, ProgressNamesTheActionInThePanelsWords) {
  EventReader events(studio->port(), studio->token());
  const std::string session = events.Session();
  struct Case {
    int id;
    const char* action;
    long long value;
    const char* text;
  };
  // Each row is one change and the text it has to produce. Spinners and fields include the new
  // value, the button and the colour only their label.
  const Case cases[] = {
      {kWidthSpinner, "spin", 700, "Width 700"}, {1030, "enter", 300, "Height 300"},
      {1016, "click", 0, "Draw all edges"},      {1040, "color", 0x00FF00, "Line color"},
      {1395, "spin", 2, "Map Channel 2"},
  };
  // With the image window open, so that each change redraws.
  Post("/api/action", {{"page", 0}, {"id", kPickObject}, {"action", "click"}}, session);
  ASSERT_TRUE(
      Post("/api/viewport/click", {{"x", 140}, {"y", 270}, {"view", TopView()}}, session).second["picked"]);
  // Carried from one wait to the next, so each looks only at events after the last one matched.
  // Without it the end of an earlier action could pass for the end of this one.
  std::size_t from = 0;
  ASSERT_TRUE(events.WaitFor(
      [](const std::string& name, const json& p) {
        // The pick's closing event: waiting for it keeps its progress from being taken for the
        // first case's.
        return name == "progress" && p.value("text", "") == "Picking" && p["busy"] == false;
      },
      &from));
  for (const Case& c : cases) {
    EXPECT_EQ(
        Post("/api/action", {{"page", 0}, {"id", c.id}, {"action", c.action}, {"value", c.value}}, session)
            .first,
        200)
        << c.text;
    // When busy is false, the text is the action alone without the detail about the image, so it
    // can be compared whole.
    auto done = events.WaitFor(
        [](const std::string& name, const json& p) { return name == "progress" && p["busy"] == false; },
        &from);
    // Without an event there is nothing to read the text from, so the test stops here and names
    // the case.
    ASSERT_TRUE(done) << c.text;
    EXPECT_EQ((*done)["text"], c.text);
  }
}

}  // namespace
}  // namespace standalone
