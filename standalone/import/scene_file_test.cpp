// Maploom scene files: inline meshes with edges, material IDs, channels and selection;
// materials and textures of every kind; planar channels; model references; and the error
// messages for malformed files, each naming the file and the element.
#include "standalone/import/scene_file.h"

#include <gtest/gtest.h>

#include "standalone/import/import_test_support.h"
#include "standalone/import/load_scene.h"

namespace standalone {
namespace {

using testing::GeomOf;

// Loads JSON scene text through the import entry and checks the resulting nodes, meshes,
// materials, warnings and error messages. Each test writes its text to scene.json in the fixture's
// folder, loads it, then looks nodes up by name under root_. GoogleTest builds a new fixture
// object per test, so root_ and report_ start fresh each time, but they carry over between several
// Load calls in one test. Image and model files that a scene refers to have to be written before
// Load runs.
class SceneFile : public testing::ImportFolder {
 protected:
  // Goes through LoadScene, not LoadSceneFile, and uses the same file name for every text, which
  // lets the error tests expect one fixed path prefix.
  bool Load(const std::string& text, std::string* error) {
    return LoadScene(Write("scene.json", text), root_, &report_, error);
  }
  SceneNode root_{"root"};
  ImportReport report_;
};

// Two triangles forming a square, a UV seam along the diagonal (map vertices 1 and 4 at
// the same corner with different UVs):
//   3---2
//   | / |
//   0---1
constexpr const char* kSquare = R"({
  "nodes": [{
    "name": "Square",
    "transform": {"translate": [1, 2, 3]},
    "selection": [2],
    "mesh": {
      "vertices": [[0,0,0], [1,0,0], [1,1,0], [0,1,0]],
      "faces": [{"v": [0,1,2], "edges": [1,1,0], "matId": 1}, [0,2,3]],
      "channels": {
        "1": {"verts": [[0,0], [1,0], [1,1], [0,1,0.5], [0.9,0.9]], "faces": [[0,1,2], [0,4,3]]},
        "5": {"verts": [[0.5,0.5,0.5]]}
      }
    },
    "material": {"type": "multi", "slots": [null, {"type": "standard", "name": "Photo",
      "diffuse": {"type": "bitmap", "image": "photos/photo.png", "channel": 1, "cropU": 0.25, "cropWidth": 0.5}}]},
    "children": [{"name": "Cam", "object": "camera"}, {"name": "Lamp", "object": "light"}, {"name": "Empty"}]
  }]
})";

TEST_F(SceneFile, InlineMeshWithEdgesChannelsSelectionAndMaterial) {
  // Written before the load because a missing image only adds a warning: the load would still
  // succeed, and the bitmap and empty-warnings checks further down would fail instead.
  WritePng("photos/photo.png", 8, 4);
  std::string error;
  ASSERT_TRUE(Load(kSquare, &error)) << error;
  SceneNode* node = root_.FindByName("Square");
  ASSERT_TRUE(GeomOf(node));
  EXPECT_EQ(node->transform().GetTrans(), Point3(1, 2, 3));
  const Mesh& mesh = GeomOf(node)->mesh();
  ASSERT_EQ(mesh.getNumFaces(), 2);
  // Face 0 is written as an object with edges [1,1,0], so the third edge is hidden. Face 1 is a
  // bare index array, which leaves no room for flags and gets all three edges visible.
  EXPECT_EQ(mesh.faces()[0].flags & EDGE_ALL, EDGE_A | EDGE_B);
  EXPECT_EQ(mesh.faces()[1].flags & EDGE_ALL, EDGE_ALL);
  // The bare-array face has no matId and falls back to 0.
  EXPECT_EQ(mesh.faces()[0].getMatID(), 1);
  EXPECT_EQ(mesh.faces()[1].getMatID(), 0);
  EXPECT_EQ(mesh.vertSel()[2], 1);
  EXPECT_EQ(mesh.vertSel()[0], 0);
  // Five map vertices against four mesh vertices: the channel has its own vertex list, so the seam
  // corner can exist twice.
  ASSERT_EQ(mesh.getNumMapVerts(1), 5);
  EXPECT_EQ(mesh.mapVerts(1)[3], Point3(0, 1, 0.5f));
  // Map face 1 is [0,4,3], while mesh face 1 is [0,2,3]. Reading 4 here proves that the map
  // indices come from the channel and are not copied from the mesh face.
  EXPECT_EQ(mesh.mapFaces(1)[1].t[1], 4u);
  EXPECT_TRUE(mesh.mapSupport(5));
  EXPECT_EQ(mesh.mapFaces(5), nullptr);  // map vertices only
  EXPECT_EQ(mesh.getNumMapVerts(5), 1);

  auto* multi = dynamic_cast<MultiMaterial*>(node->material());
  ASSERT_TRUE(multi);
  // The null entry still takes up slot 0. Dropping it would shift Photo to slot 0, and faces with
  // material ID 1 would no longer find it there.
  ASSERT_EQ(multi->NumSubMtls(), 2);
  EXPECT_EQ(multi->GetSubMtl(0), nullptr);
  auto* photo = dynamic_cast<StdMaterial*>(multi->slots[1].get());
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->name, "Photo");
  // The texture given as "diffuse" in the file is read back at sub-texture index 1.
  auto* t = dynamic_cast<BitmapTexture*>(photo->GetSubTexmap(1));
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->bitmap());
  EXPECT_EQ(t->bitmap()->Width(), 8);
  // The expected 3000 and 2000 are column 3 and row 2 times 1000, so swapped axes or a wrong row
  // would show up in the colour.
  EXPECT_EQ(t->bitmap()->At(3, 2), (BMM_Color_64{3000, 2000, 7, 0xFFFF}));
  // The file sets only cropU 0.25 and cropWidth 0.5, the first and third values. The second and
  // fourth show the defaults, offset 0 and size 1, which together mean no cropping in that
  // direction.
  EXPECT_EQ(t->paramBlock()->values(), (std::vector<float>{0.25f, 0, 0.5f, 1}));

  // "Empty" has neither a mesh nor an "object" key, yet it must still receive an object, of the
  // helper class.
  const std::vector<std::pair<const char*, SClass_ID>> plain = {
      {"Cam", CAMERA_CLASS_ID}, {"Lamp", LIGHT_CLASS_ID}, {"Empty", HELPER_CLASS_ID}};
  for (const auto& [name, kind] : plain) {
    SceneNode* n = root_.FindByName(name);
    ASSERT_TRUE(n && n->object()) << name;
    EXPECT_EQ(n->object()->SuperClassID(), kind);
    EXPECT_FALSE(n->object()->IsRenderable());
    // Children hang under the node that lists them, not under the scene root.
    EXPECT_EQ(n->parent(), node);
  }
  EXPECT_TRUE(report_.warnings.empty());
}

TEST_F(SceneFile, TransformForms) {
  std::string error;
  ASSERT_TRUE(Load(R"({"nodes": [
    {"name": "Rows", "transform": [0,1,0, -1,0,0, 0,0,1, 5,6,7]},
    {"name": "Rows16", "transform": [2,0,0,0, 0,2,0,0, 0,0,2,0, 1,1,1,1]},
    {"name": "Trs", "transform": {"scale": 2, "rotate": [0, 0, 90], "translate": [10, 0, 0]}}
  ]})", &error)) << error;
  const Matrix3 rows = root_.FindByName("Rows")->transform();
  // Twelve numbers are four rows of three, the last row being the translation. Points multiply
  // from the left, so (1,0,0) picks the first row (0,1,0), and adding (5,6,7) gives (5,7,7).
  EXPECT_EQ(rows.PointTransform({1, 0, 0}), Point3(5, 7, 7));
  // Sixteen numbers are rows of four whose last column is not part of the result: (1,1,1) doubled
  // is (2,2,2), plus the translation (1,1,1) is (3,3,3).
  EXPECT_EQ(root_.FindByName("Rows16")->transform().PointTransform({1, 1, 1}), Point3(3, 3, 3));
  // Scale 2, then 90 degrees about z (x to y), then translation: (1, 0, 0) -> (10, 2, 0).
  const Point3 p = root_.FindByName("Trs")->transform().PointTransform({1, 0, 0});
  // Compared with a tolerance because a 90 degree rotation computed in floating point leaves tiny
  // remainders, unlike the whole-number matrices above.
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
}

// Six photos, one per side, on the channels of planar projections: the scene the bake
// pass projects through (sub-materials 2..7 along the six directions).
TEST_F(SceneFile, PlanarChannelsLibraryMaterialsAndMissingImages) {
  // Only px.png is created. The image behind "gone" stays absent on purpose, and the load must
  // still succeed.
  WritePng("px.png");
  std::string error;
  ASSERT_TRUE(Load(R"({
    "materials": {
      "side": {"type": "standard", "diffuse": {"type": "bitmap", "image": "px.png", "channel": 2}},
      "gone": {"type": "standard", "diffuse": {"type": "bitmap", "image": "nowhere/gone.png", "channel": 3}}
    },
    "nodes": [{
      "name": "Tri",
      "mesh": {"vertices": [[0,0,0], [2,0,0], [0,4,2]], "faces": [[0,1,2]]},
      "planarChannels": [{"channel": 2, "axis": "+z"}, {"channel": 3, "axis": "-y"}],
      "material": {"type": "multi", "slots": ["side", "side", "gone", "gone",
                    {"type": "other", "classId": [4660, 1]},
                    {"type": "standard", "diffuse": {"type": "other", "classId": [576, 1]}},
                    {"type": "standard", "diffuse": {"type": "bitmap", "uvwSource": 2, "paramBlock": false}}]}
    }]})", &error)) << error;
  const Mesh& mesh = GeomOf(root_.FindByName("Tri"))->mesh();
  ASSERT_TRUE(mesh.mapSupport(2));
  // Coordinates are scaled to the mesh's extent, here 2 in X, 4 in Y and 2 in Z. Vertex 1 at
  // (2,0,0) gives 2/2 = 1 across, and vertex 2 at (0,4,2) gives 4/4 = 1 up. On channel 3 the same
  // vertex gives 2/2 = 1 from its Z.
  EXPECT_EQ(mesh.mapVerts(2)[1], Point3(1, 0, 0));  // +z: (X, Y)
  EXPECT_EQ(mesh.mapVerts(2)[2], Point3(0, 1, 0));
  EXPECT_EQ(mesh.mapVerts(3)[2], Point3(0, 1, 0));  // -y: (X, Z)
  auto* multi = dynamic_cast<MultiMaterial*>(root_.FindByName("Tri")->material());
  ASSERT_TRUE(multi);
  ASSERT_EQ(multi->slots.size(), 7u);
  EXPECT_EQ(multi->slots[0], multi->slots[1]);  // one library material, shared
  // The library entry has no "name" of its own, so its key in "materials" becomes the name.
  EXPECT_EQ(multi->slots[0]->name, "side");
  // Type "other" stands for a class described only by its ID; both numbers have to survive, for
  // materials and for textures alike.
  EXPECT_EQ(multi->slots[4]->ClassID(), Class_ID(4660, 1));
  EXPECT_EQ(multi->slots[5]->GetSubTexmap(1)->ClassID(), Class_ID(576, 1));
  // A bitmap texture without an "image" key is valid: it loads with a null bitmap and adds no
  // warning, as the count of one below confirms.
  auto* odd = dynamic_cast<BitmapTexture*>(multi->slots[6]->GetSubTexmap(1));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->GetUVWSource(), 2);
  EXPECT_EQ(odd->GetParamBlock(0), nullptr);
  EXPECT_EQ(odd->bitmap(), nullptr);
  // The missing image: one warning naming it, although two slots use it.
  ASSERT_EQ(report_.warnings.size(), 1u);
  EXPECT_NE(report_.warnings[0].find("nowhere/gone.png"), std::string::npos) << report_.warnings[0];
  EXPECT_NE(report_.warnings[0].find("scene.json"), std::string::npos) << report_.warnings[0];
}

TEST_F(SceneFile, ModelReferenceMergedOrKept) {
  // Object A is a quad with 4 vertices, B a triangle with 3. OBJ indices start at 1 and run on
  // across objects, so B's face is 5 6 7.
  Write("models/quad.obj", "o A\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\no B\nv 5 0 0\nv 6 0 0\nv 5 1 0\nf 5 6 7\n");
  std::string error;
  ASSERT_TRUE(Load(R"({"nodes": [
    {"name": "Merged", "model": "models/quad.obj", "selection": [0, 6],
     "planarChannels": [{"channel": 1, "axis": "+z"}],
     "material": {"type": "standard"}},
    {"name": "Kept", "model": "models/quad.obj", "merge": false}
  ]})", &error)) << error;
  SceneNode* merged = root_.FindByName("Merged");
  ASSERT_TRUE(GeomOf(merged));
  // The quad is split into two triangles, and B adds the third.
  EXPECT_EQ(GeomOf(merged)->mesh().getNumFaces(), 3);
  // Selection index 6 is the last of the 4 + 3 = 7 merged vertices, so it is in range only if
  // selection is applied after the merge.
  EXPECT_EQ(GeomOf(merged)->mesh().vertSel()[6], 1);
  EXPECT_TRUE(GeomOf(merged)->mesh().mapSupport(1));
  EXPECT_TRUE(dynamic_cast<StdMaterial*>(merged->material()));
  SceneNode* kept = root_.FindByName("Kept");
  // With merge off the node itself carries no geometry: it becomes a helper, and the model's
  // objects become its children under their own names.
  ASSERT_TRUE(kept && kept->object());
  EXPECT_EQ(kept->object()->SuperClassID(), HELPER_CLASS_ID);
  ASSERT_EQ(kept->childCount(), 2);
  EXPECT_EQ(kept->child(0)->name(), "A");
  EXPECT_TRUE(GeomOf(kept->child(1)));
}

TEST_F(SceneFile, ErrorsNameTheFileAndTheElement) {
  struct Case {
    const char* text;
    const char* message;  // expected after "<path>: "
  };
  // A bare-array face reports its corner as faces[3][1], an object face as faces[0].v[2]. Some
  // texts also fix the order of checks: one map face on a mesh without faces is reported as a
  // count mismatch before its indices are looked at, and a node with both "mesh" and "model" is
  // refused before x.obj is searched for. The value 1e39 is valid JSON but exceeds the largest
  // float, about 3.4e38.
  const std::vector<Case> cases = {
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2],[0,1,2],[0,1,2],[0,9,1]]}}]})",
       "nodes[0].mesh.faces[3][1]: vertex 9 out of range (3 vertices)"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [{"v": [0,1,-1]}]}}]})",
       "nodes[0].mesh.faces[0].v[2]: vertex -1 out of range (3 vertices)"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [{"v": [0,1,1.5]}]}}]})",
       "nodes[0].mesh.faces[0].v[2]: expected an integer, found 1.5"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0],[1,0]], "faces": []}}]})",
       "nodes[0].mesh.vertices[1]: expected 3 numbers, found 2"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,"a"]], "faces": []}}]})",
       "nodes[0].mesh.vertices[0][2]: expected a number, found a string"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
          "channels": {"1": {"verts": [[0,0]], "faces": [[0,0,3]]}}}}]})",
       "nodes[0].mesh.channels.1.faces[0][2]: map vertex 3 out of range (1 map vertices)"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0]], "faces": [], "channels": {"1": {"verts": [], "faces": [[0,0,0]]}}}}]})",
       "nodes[0].mesh.channels.1.faces: expected one map face per face (0), found 1"},
      {R"({"nodes": [{"mesh": {"vertices": [], "faces": [], "channels": {"100": {"verts": []}}}}]})",
       "nodes[0].mesh.channels.100: channel key must be a number from 0 to 99"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [{"v": [0,1,2], "matId": 70000}]}}]})",
       "nodes[0].mesh.faces[0].matId: material ID 70000 out of range (0 to 65535)"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0]], "faces": []}, "selection": [1]}]})",
       "nodes[0].selection[0]: vertex 1 out of range (1 vertices)"},
      {R"({"nodes": [{"mesh": {"vertices": [[0,0,0]], "faces": []}, "planarChannels": [{"channel": 1, "axis": "up"}]}]})",
       "nodes[0].planarChannels[0].axis: unknown axis \"up\""},
      {R"({"nodes": [{"name": "A", "planarChannels": []}]})", "nodes[0].planarChannels: needs a node with a mesh"},
      {R"({"nodes": [{"material": {"type": "fancy"}}]})", "nodes[0].material.type: unknown material type \"fancy\""},
      {R"({"nodes": [{"material": {"type": "multi", "slots": [{"type": "standard", "diffuse": {"type": "bitmap", "channel": 100}}]}}]})",
       "nodes[0].material.slots[0].diffuse.channel: channel 100 out of range (0 to 99)"},
      {R"({"nodes": [{"material": "nope"}]})", "nodes[0].material: no material \"nope\" in \"materials\""},
      {R"({"materials": {"a": {"type": "multi", "slots": ["a"]}}, "nodes": [{"material": "a"}]})",
       "contains itself"},
      {R"({"nodes": [{"model": "absent.obj"}]})", "nodes[0].model: no such file"},
      {R"({"nodes": [{"mesh": {"vertices": [], "faces": []}, "model": "x.obj"}]})", "nodes[0]: a node has either"},
      {R"({"nodes": [{"object": "car"}]})", "nodes[0].object: unknown object kind \"car\""},
      {R"({"nodes": [{"transform": [1, 2, 3]}]})", "nodes[0].transform: expected 12 or 16 numbers, found 3"},
      {R"({"nodes": [{"children": [{"children": {}}]}]})", "nodes[0].children[0].children: expected an array, found an object"},
      {R"({"nodes": [{"mesh": {"vertices": [[1e39, 0, 0]], "faces": []}}]})", "nodes[0].mesh.vertices[0][0]: number out of range"},
      {R"({"nodes": {}})", "nodes: expected an array, found an object"},
      {R"({"node": []})", "top level: \"nodes\" is missing"},
      {R"([1, 2])", "top level: expected an object, found an array"},
      {R"({"nodes": [}")", "not valid JSON"},
      {"", "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Load(c.text, &error)) << c.text;
    const std::string prefix = Path("scene.json") + ": ";
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
    // All cases share root_, so a node left behind by one failed load would also fail every case
    // after it.
    EXPECT_EQ(root_.childCount(), 0) << c.text;  // nothing half-added
  }
}

// Covers two kinds of depth: raw brackets that a recursive parser could exhaust the stack on, and
// well-formed node trees that are too deep.
TEST_F(SceneFile, DeepNestingIsRefusedNotRecursed) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "[";
  std::string error;
  // The brackets are never closed, so the text is malformed as well as deep; only the file name is
  // expected in the message.
  EXPECT_FALSE(Load("{\"nodes\": " + deep, &error));
  EXPECT_NE(error.find("scene.json"), std::string::npos) << error;
  std::string nodes = "{\"nodes\": [";
  // This text is balanced, valid JSON, so depth is the only reason to refuse it. Each child level
  // adds an object and an array, giving 400 levels of JSON for 200 nodes.
  for (int i = 0; i < 200; ++i) nodes += "{\"children\": [";
  for (int i = 0; i < 200; ++i) nodes += "]}";
  nodes += "]}";
  EXPECT_FALSE(Load(nodes, &error));
  EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

TEST_F(SceneFile, UnknownKeysAreIgnoredAndFileMissingIsAnError) {
  std::string error;
  EXPECT_TRUE(Load(R"({"comment": "hi", "nodes": [{"name": "A", "colour": "red"}]})", &error)) << error;
  // Calls LoadScene directly because the Load helper would create the file first.
  EXPECT_FALSE(LoadScene(Path("absent.json"), root_, &report_, &error));
  EXPECT_NE(error.find("absent.json"), std::string::npos);
}

}  // namespace
}  // namespace standalone
