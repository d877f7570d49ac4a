// Model files through the importer, on small OBJ/MTL files written by the tests: joined
// vertices with UV seams kept split, polygon sides visible and diagonals hidden, material
// IDs and materials, texture paths as real files write them, nodes and failures.
#include "standalone/import/model_import.h"

#include <gtest/gtest.h>

#include <set>

#include "standalone/import/import_test_support.h"

namespace standalone {
namespace {

using testing::EdgeUse;
using testing::GeomOf;
using testing::OpenEdges;
using testing::VisibleSides;

class ModelImport : public testing::ImportFolder {
 protected:
  SceneNode* Load(const std::string& file) {
    std::string error;
    EXPECT_TRUE(ImportModelNodes(Path(file), root_, &report_, &error)) << error;
    return root_.childCount() > 0 ? root_.child(0) : nullptr;
  }
  SceneNode root_{"root"};
  ImportReport report_;
};

// A unit cube of six quads, one UV island per face (every face maps to the whole square):
// each cube corner is shared by three faces with different UVs there.
constexpr const char* kCubeObj = R"(o Cube
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
f 1/1 4/2 3/3 2/4
f 5/1 6/2 7/3 8/4
f 1/1 2/2 6/3 5/4
f 2/1 3/2 7/3 6/4
f 3/1 4/2 8/3 7/4
f 4/1 1/2 5/3 8/4
)";

TEST_F(ModelImport, CubeJoinsCornersKeepsQuadEdgesAndSplitsUVSeams) {
  Write("cube.obj", kCubeObj);
  SceneNode* node = Load("cube.obj");
  ASSERT_TRUE(GeomOf(node));
  EXPECT_EQ(node->name(), "Cube");
  const Mesh& mesh = GeomOf(node)->mesh();
  EXPECT_EQ(mesh.getNumVerts(), 8);  // joined although every corner has 3 UVs
  ASSERT_EQ(mesh.getNumFaces(), 12);
  EXPECT_EQ(OpenEdges(mesh), 0);     // closed: every edge shared by two faces
  // Each quad: 4 visible sides over its two triangles, its diagonal hidden on both.
  EXPECT_EQ(VisibleSides(mesh), 6 * 4);
  for (const auto& [edge, count] : EdgeUse(mesh)) EXPECT_EQ(count, 2);

  // Channel 1: one map vertex per distinct (corner, UV) pair of the file: 20 of the 24
  // face corners, since four corners get the same UV from two faces.
  ASSERT_TRUE(mesh.mapSupport(1));
  EXPECT_EQ(mesh.getNumMapVerts(1), 20);
  const TVFace* tf = mesh.mapFaces(1);
  ASSERT_TRUE(tf);
  // The two triangles of one quad share the map vertices on their diagonal.
  std::set<DWORD> quad0;
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) quad0.insert(tf[f].t[c]);
  EXPECT_EQ(quad0.size(), 4u);
  // Map vertices hold the file's UVs.
  for (int f = 0; f < mesh.getNumFaces(); ++f)
    for (int c = 0; c < 3; ++c) {
      const Point3 uv = mesh.mapVerts(1)[tf[f].t[c]];
      EXPECT_TRUE((uv.x == 0 || uv.x == 1) && (uv.y == 0 || uv.y == 1) && uv.z == 0);
    }
  EXPECT_FALSE(mesh.mapSupport(0));
  EXPECT_FALSE(mesh.mapSupport(2));
}

// An open box (no lid) of quads: the four rim edges are used by one face each.
//   +---+     lid missing
//   |   |
//   +---+
TEST_F(ModelImport, OpenBoxHasOpenRim) {
  Write("open.obj", R"(v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
v 1 0 1
v 1 1 1
v 0 1 1
f 1 4 3 2
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
)");
  SceneNode* node = Load("open.obj");
  ASSERT_TRUE(GeomOf(node));
  EXPECT_EQ(OpenEdges(GeomOf(node)->mesh()), 4);
  EXPECT_EQ(GeomOf(node)->mesh().getNumFaces(), 10);
}

// A concave hexagon (L shape) keeps its six sides visible and hides its three diagonals;
// a line and a point in the same file are skipped.
TEST_F(ModelImport, ConcavePolygonAndSkippedPrimitives) {
  Write("l.obj", R"(v 0 0 0
v 2 0 0
v 2 1 0
v 1 1 0
v 1 2 0
v 0 2 0
f 1 2 3 4 5 6
l 1 3
p 2
)");
  SceneNode* node = Load("l.obj");
  ASSERT_TRUE(GeomOf(node));
  const Mesh& mesh = GeomOf(node)->mesh();
  ASSERT_EQ(mesh.getNumFaces(), 4);
  EXPECT_EQ(VisibleSides(mesh), 6);
  EXPECT_EQ(OpenEdges(mesh), 6);
  EXPECT_GE(report_.skippedPrimitives, 1);
}

// Two objects with two materials each way: one node per object; the node with both
// materials has per-face material IDs in the order the materials first appear and a
// multi/sub-object material with slots in that order.
TEST_F(ModelImport, MaterialsBecomeStandardOrMulti) {
  WritePng("textures/Red.png");
  WritePng("blue.png");
  Write("two.mtl", "newmtl red\nKd 1 0 0\nmap_Kd .\\TEXTURES\\red.PNG\n\nnewmtl blue\nKd 0 0 1\nmap_Kd C:\\work\\maps\\BLUE.png\n"
                   "\nnewmtl plain\nKd 1 1 1\n");
  Write("two.obj", R"(mtllib two.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
o Both
usemtl blue
f 1/1 2/2 3/3
usemtl red
f 1/1 3/3 4/2
o Plain
usemtl plain
f 1 2 4
)");
  Load("two.obj");
  SceneNode* both = root_.FindByName("Both");
  SceneNode* plain = root_.FindByName("Plain");
  ASSERT_TRUE(GeomOf(both));
  ASSERT_TRUE(GeomOf(plain));
  const Mesh& mesh = GeomOf(both)->mesh();
  ASSERT_EQ(mesh.getNumFaces(), 2);
  auto* multi = dynamic_cast<MultiMaterial*>(both->material());
  ASSERT_TRUE(multi);
  ASSERT_EQ(multi->slots.size(), 2u);
  // Material ID k names slot k; each face's slot is the material it was given.
  for (int f = 0; f < 2; ++f) {
    const WORD id = mesh.faces()[f].getMatID();
    ASSERT_LT(id, 2);
    auto* m = dynamic_cast<StdMaterial*>(multi->slots[id].get());
    ASSERT_TRUE(m);
    const Point3 c = mesh.verts()[mesh.faces()[f].v[2]];
    EXPECT_EQ(m->name, c.x == 1 ? "blue" : "red");  // face 1-2-3 is blue, 1-3-4 red
    auto* t = dynamic_cast<BitmapTexture*>(m->diffuse.get());
    ASSERT_TRUE(t) << m->name;
    EXPECT_EQ(t->GetUVWSource(), 0);
    EXPECT_EQ(t->GetMapChannel(), 1);
    ASSERT_TRUE(t->bitmap()) << t->imagePath;  // found despite separators, case, drive letter
    EXPECT_EQ(t->bitmap()->Width(), 4);
  }
  auto* plainMaterial = dynamic_cast<StdMaterial*>(plain->material());
  ASSERT_TRUE(plainMaterial);
  EXPECT_EQ(plainMaterial->name, "plain");
  EXPECT_FALSE(plainMaterial->diffuse);
  EXPECT_TRUE(report_.warnings.empty());
}

TEST_F(ModelImport, MissingTextureIsWarnedOnceAndLeavesNoBitmap) {
  Write("m.mtl", "newmtl a\nmap_Kd ..\\gone\\photo.jpg\nnewmtl b\nmap_Kd ..\\gone\\photo.jpg\n");
  Write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\no A\nusemtl a\nf 1/1 2/1 3/1\n"
                 "o B\nusemtl b\nf 1/1 3/1 2/1\n");
  Load("m.obj");
  ASSERT_EQ(report_.warnings.size(), 1u);
  EXPECT_NE(report_.warnings[0].find("photo.jpg"), std::string::npos) << report_.warnings[0];
  EXPECT_NE(report_.warnings[0].find("m.obj"), std::string::npos) << report_.warnings[0];
  auto* m = dynamic_cast<StdMaterial*>(root_.FindByName("A")->material());
  ASSERT_TRUE(m);
  auto* t = dynamic_cast<BitmapTexture*>(m->diffuse.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->bitmap(), nullptr);
  EXPECT_EQ(report_.missingImages, 2);
}

TEST_F(ModelImport, UnreadableImageIsAWarning) {
  Write("junk.png", "this is not an image");
  Write("j.mtl", "newmtl a\nmap_Kd junk.png\n");
  Write("j.obj", "mtllib j.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
  Load("j.obj");
  ASSERT_EQ(report_.warnings.size(), 1u);
  EXPECT_NE(report_.warnings[0].find("junk.png"), std::string::npos) << report_.warnings[0];
}

TEST_F(ModelImport, VertexColoursBecomeChannelZero) {
  Write("c.obj", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n");
  SceneNode* node = Load("c.obj");
  ASSERT_TRUE(GeomOf(node));
  const Mesh& mesh = GeomOf(node)->mesh();
  ASSERT_TRUE(mesh.mapSupport(0));
  const TVFace* tf = mesh.mapFaces(0);
  ASSERT_TRUE(tf);
  for (int c = 0; c < 3; ++c) {
    const Point3 colour = mesh.mapVerts(0)[tf[0].t[c]];
    const Point3 where = mesh.verts()[mesh.faces()[0].v[c]];
    // Red at the origin, green at +x, blue at +y.
    EXPECT_EQ(colour, where.x == 1 ? Point3(0, 1, 0) : where.y == 1 ? Point3(0, 0, 1) : Point3(1, 0, 0));
  }
}

TEST_F(ModelImport, FailuresNameTheFileAndAddNothing) {
  Write("broken.obj", "v 0 0 0\nf 1 2 3 garbage\n");
  const std::vector<std::string> files = {Path("absent.obj"), Path("broken.obj"), folder_.string()};
  for (const std::string& f : files) {
    std::string error;
    const bool ok = ImportModelNodes(f, root_, &report_, &error);
    if (ok) continue;  // a lenient reader may accept the broken file; it must not crash
    EXPECT_NE(error.find(f), std::string::npos) << error;
    EXPECT_EQ(root_.childCount(), 0);
  }
  std::string error;
  EXPECT_FALSE(ImportModelNodes(Path("absent.obj"), root_, &report_, &error));
  EXPECT_NE(error.find("absent.obj"), std::string::npos);
}

TEST_F(ModelImport, MergedModelIsOneNodeWithEveryMesh) {
  Write("cube.obj", kCubeObj);
  Write("tri.obj", std::string(kCubeObj) + "o Extra\nv 5 5 5\nv 6 5 5\nv 5 6 5\nf 9 10 11\n");
  SceneNode* node = root_.AddChild("Merged");
  std::string error;
  ASSERT_TRUE(ImportModelMerged(Path("tri.obj"), *node, &report_, &error)) << error;
  ASSERT_TRUE(GeomOf(node));
  EXPECT_EQ(GeomOf(node)->mesh().getNumFaces(), 13);
  EXPECT_EQ(GeomOf(node)->mesh().getNumVerts(), 11);
  EXPECT_EQ(node->childCount(), 0);
}

}  // namespace
}  // namespace standalone
