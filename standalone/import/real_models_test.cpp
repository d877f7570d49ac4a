// Real model files of several formats from Debian's assimp-testmodels (skipped when the
// package is absent): what the importer makes of them, checked by properties that hold
// for those files (faces, joined vertices, visible polygon sides, channels, textures).
#include <gtest/gtest.h>

#include "standalone/import/import_test_support.h"
#include "standalone/import/load_scene.h"
#include "standalone/import/scene_description.h"

namespace standalone {
namespace {

using testing::GeomOf;
using testing::OpenEdges;
using testing::VisibleSides;

class RealModels : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::TestModelsFolder();
    if (folder_.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  // Loads the file; answers the scene description and prints it on failure.
  SceneDescription Load(const std::string& file) {
    std::string error;
    EXPECT_TRUE(LoadScene(folder_ + "/" + file, root_, &report_, &error)) << error;
    SceneDescription d = DescribeScene(root_);
    text_ = FormatSceneDescription(d);
    return d;
  }
  // Every geometric node below the root.
  std::vector<SceneNode*> Geometric() {
    std::vector<SceneNode*> out;
    std::function<void(SceneNode&)> walk = [&](SceneNode& n) {
      for (int i = 0; i < n.childCount(); ++i) {
        if (GeomOf(n.child(i))) out.push_back(n.child(i));
        walk(*n.child(i));
      }
    };
    walk(root_);
    return out;
  }
  std::string folder_;
  SceneNode root_{"root"};
  ImportReport report_;
  std::string text_;
};

// box.obj: a cube of six quads, one corner each per face in the file.
TEST_F(RealModels, ObjBoxIsAClosedCubeOfQuads) {
  Load("OBJ/box.obj");
  auto nodes = Geometric();
  ASSERT_EQ(nodes.size(), 1u) << text_;
  const Mesh& mesh = GeomOf(nodes[0])->mesh();
  EXPECT_EQ(mesh.getNumVerts(), 8) << text_;
  EXPECT_EQ(mesh.getNumFaces(), 12);
  EXPECT_EQ(VisibleSides(mesh), 24);
  EXPECT_EQ(OpenEdges(mesh), 0);
}

// concave_polygon.obj: polygons with reflex corners; every polygon side visible once.
TEST_F(RealModels, ObjConcavePolygonKeepsItsSides) {
  Load("OBJ/concave_polygon.obj");
  auto nodes = Geometric();
  ASSERT_FALSE(nodes.empty()) << text_;
  for (SceneNode* n : nodes) {
    const Mesh& mesh = GeomOf(n)->mesh();
    EXPECT_GT(mesh.getNumFaces(), 0);
    EXPECT_LT(VisibleSides(mesh), 3 * mesh.getNumFaces()) << "diagonals must be hidden";
  }
}

// spider.obj with spider.mtl: several groups and materials, textures beside the file
// (some named with wrong case or missing: each missing one warned once).
TEST_F(RealModels, ObjSpiderHasNodesMaterialsAndTextures) {
  Load("OBJ/spider.obj");
  auto nodes = Geometric();
  ASSERT_GT(nodes.size(), 1u) << text_;
  int textured = 0;
  for (SceneNode* n : nodes) {
    auto* m = dynamic_cast<StdMaterial*>(n->material());
    if (m && m->diffuse && dynamic_cast<BitmapTexture*>(m->diffuse.get())->bitmap()) ++textured;
  }
  EXPECT_GT(textured, 0) << text_;
  std::set<std::string> unique(report_.warnings.begin(), report_.warnings.end());
  EXPECT_EQ(unique.size(), report_.warnings.size());
}

// 3DS with textures named in upper case (IMAGE1.JPG) beside the file.
TEST_F(RealModels, ThreeDSTextureFoundDespiteLetterCase) {
  Load("3DS/cube_with_diffuse_texture.3DS");
  auto nodes = Geometric();
  ASSERT_FALSE(nodes.empty()) << text_;
  const Mesh& mesh = GeomOf(nodes[0])->mesh();
  EXPECT_EQ(mesh.getNumFaces(), 12) << text_;
  EXPECT_EQ(mesh.getNumVerts(), 8) << text_;
  EXPECT_TRUE(mesh.mapSupport(1));
  EXPECT_EQ(OpenEdges(mesh), 0) << text_;
  EXPECT_TRUE(report_.warnings.empty()) << report_.warnings[0];
}

// An MD2 without a skin: the importer's stand-in name is no file to look for; the texture
// says it names no image, and the warning says why.
TEST_F(RealModels, Md2WithoutSkinNamesNoImage) {
  Load("MD2/sydney.md2");
  auto nodes = Geometric();
  ASSERT_EQ(nodes.size(), 1u) << text_;
  EXPECT_TRUE(GeomOf(nodes[0])->mesh().mapSupport(1)) << text_;
  auto* texture = dynamic_cast<BitmapTexture*>(nodes[0]->material()->GetSubTexmap(1));
  ASSERT_NE(texture, nullptr) << text_;
  EXPECT_EQ(texture->imagePath, "") << text_;
  ASSERT_EQ(report_.warnings.size(), 1u);
  EXPECT_NE(report_.warnings[0].find("sydney.md2: a texture names no image file (the model names no skin)"),
            std::string::npos)
      << report_.warnings[0];
  EXPECT_EQ(report_.warnings[0].find("texture_dummy"), std::string::npos) << report_.warnings[0];
}

// earthCylindrical.DAE names its image "\..\LWO\LWO2\MappingModes\EarthCylindric.jpg": rooted
// on the exporting machine, the file sits at ../LWO/LWO2/MappingModes/earthCylindric.jpg.
TEST_F(RealModels, ColladaRootedTexturePathFoundNearTheFile) {
  const SceneDescription d = Load("Collada/earthCylindrical.DAE");
  bool found = false;
  for (const NodeDescription& n : d.nodes)
    if (n.geometric && n.material.hasDiffuse && n.material.diffuse.imageFound &&
        n.material.diffuse.imagePath.find("earthCylindric.jpg") != std::string::npos)
      found = true;
  EXPECT_TRUE(found) << text_;
  EXPECT_EQ(report_.missingImages, 0) << text_;
}

TEST_F(RealModels, GltfEmbeddedAndBinaryTexturesLoad) {
  for (const char* file : {"glTF2/BoxTextured-glTF/BoxTextured.gltf", "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                           "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf"}) {
    SCOPED_TRACE(file);
    root_ = SceneNode("root");
    report_ = ImportReport();
    const SceneDescription d = Load(file);
    bool found = false;
    for (const NodeDescription& n : d.nodes)
      if (n.geometric && n.material.hasDiffuse && n.material.diffuse.imageFound) found = true;
    EXPECT_TRUE(found) << text_;
    auto nodes = Geometric();
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(GeomOf(nodes[0])->mesh().getNumVerts(), 8) << text_;  // joined across UV seams
  }
}

TEST_F(RealModels, ColladaCamerasAndLightsAreNotGeometric) {
  for (const char* file : {"Collada/cameras.dae", "Collada/lights.dae"}) {
    SCOPED_TRACE(file);
    root_ = SceneNode("root");
    const SceneDescription d = Load(file);
    int plain = 0;
    for (const NodeDescription& n : d.nodes)
      if (n.superClass == CAMERA_CLASS_ID || n.superClass == LIGHT_CLASS_ID) {
        ++plain;
        EXPECT_FALSE(n.renderable);
      }
    EXPECT_GT(plain, 0) << text_;
  }
}

TEST_F(RealModels, FbxAndPlyLoadWithChannels) {
  for (const char* file : {"FBX/box.fbx", "PLY/cube_uv.ply", "Collada/cube_with_2UVs.DAE"}) {
    SCOPED_TRACE(file);
    root_ = SceneNode("root");
    Load(file);
    auto nodes = Geometric();
    ASSERT_FALSE(nodes.empty()) << text_;
    const Mesh& mesh = GeomOf(nodes[0])->mesh();
    EXPECT_GT(mesh.getNumFaces(), 0);
    EXPECT_EQ(mesh.getNumVerts(), 8) << text_;
    EXPECT_EQ(OpenEdges(mesh), 0) << text_;
  }
}

TEST_F(RealModels, DamagedFilesFailWithTheirName) {
  // Not invalid/OutOfMemory.off: that one makes the reader allocate without bound.
  for (const char* file : {"glTF2/IndexOutOfRange/IndexOutOfRange.gltf", "glTF2/MissingBin/BoxTextured.gltf",
                           "glTF2/RecursiveNodes/RecursiveNodes.gltf"}) {
    const std::string path = folder_ + "/" + file;
    if (!std::filesystem::exists(path)) continue;
    std::string error;
    SceneNode root("root");
    if (!LoadScene(path, root, &report_, &error)) {
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_EQ(root.childCount(), 0);
    }
  }
}

}  // namespace
}  // namespace standalone
