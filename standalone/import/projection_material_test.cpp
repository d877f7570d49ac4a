// The scene file's "projection" material: a multi/sub-object material marked as a projection
// rig, its six sides in sub-materials 2 to 7, its fallback in sub-material 1; bad sides named.
#include <gtest/gtest.h>

#include "standalone/import/import_test_support.h"
#include "standalone/import/load_scene.h"

namespace standalone {
namespace {

// Loads small JSON scenes holding one triangle node named Box and checks the multi material that
// its "projection" description becomes. Each test passes only the material's JSON to Load, which
// wraps it in the scene text and writes it to a file, and then inspects the node tree or the error
// text. The tree and the report are fixture members, so they carry over from one load to the next
// within a test.
class ProjectionMaterial : public testing::ImportFolder {
 protected:
  bool Load(const std::string& material, std::string* error) {
    const std::string text = R"({"nodes": [{"name": "Box", "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]],
      "faces": [[0,1,2]]}, "material": )" + material + "}]}";
    return LoadScene(Write("scene.json", text), root_, &report_, error);
  }
  // Call only after a successful Load, since the found node is used unchecked; null means the
  // material is of another class.
  MultiMaterial* Multi() { return dynamic_cast<MultiMaterial*>(root_.FindByName("Box")->material()); }
  SceneNode root_{"root"};
  ImportReport report_;
};

TEST_F(ProjectionMaterial, SidesGoToSubMaterialsTwoToSeven) {
  std::string error;
  ASSERT_TRUE(Load(R"({"type": "projection", "fallback": {"type": "standard", "name": "Fallback"}, "sides": {
      "+x": {"type": "bitmap", "channel": 2}, "-x": {"type": "bitmap", "channel": 3},
      "-z": {"type": "bitmap", "channel": 4}, "+z": {"type": "standard", "name": "Top"},
      "-y": {"type": "bitmap", "channel": 6}, "+y": {"type": "bitmap", "channel": 7}}})",
                   &error))
      << error;
  MultiMaterial* m = Multi();
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->projection);
  ASSERT_EQ(m->slots.size(), 7u);
  EXPECT_EQ(m->slots[0]->name, "Fallback");
  EXPECT_EQ(m->slots[4]->name, "Top");  // +z: sub-material 5
  // Slots count from 0, so slot 1 is sub-material 2. The sides run +x, -x, -z, +z, -y, +y, which
  // is not the order of ProjectionAxis. Slot 4 is left out because its side is a plain standard
  // material, checked by name above.
  for (const auto& [slot, channel] : {std::pair{1, 2}, {2, 3}, {3, 4}, {5, 6}, {6, 7}}) {
    auto* side = dynamic_cast<StdMaterial*>(m->slots[static_cast<std::size_t>(slot)].get());
    ASSERT_TRUE(side && side->diffuse) << slot;
    EXPECT_EQ(side->diffuse->GetMapChannel(), channel) << slot;
  }

  // A plain multi/sub-object material is no projection rig; a rig may leave sides out.
  root_ = SceneNode("root");
  ASSERT_TRUE(Load(R"({"type": "multi", "slots": [{"type": "standard"}]})", &error)) << error;
  EXPECT_FALSE(Multi()->projection);
  // A fresh root ensures that Box is the node of the next load; m still refers to the first scene,
  // so Multi() is asked again.
  root_ = SceneNode("root");
  ASSERT_TRUE(Load(R"({"type": "projection", "sides": {"+z": {"type": "bitmap"}}})", &error)) << error;
  // One side still gives all seven slots: +z stays at index 4, and the absent fallback leaves slot
  // 0 null.
  EXPECT_EQ(Multi()->slots.size(), 7u);
  EXPECT_FALSE(Multi()->slots[0]);
  EXPECT_TRUE(Multi()->slots[4]);
}

TEST_F(ProjectionMaterial, UnknownSideIsNamed) {
  std::string error;
  EXPECT_FALSE(Load(R"({"type": "projection", "sides": {"up": {"type": "bitmap"}}})", &error));
  // The message must quote the bad key, list the accepted names and, checked next, name the scene
  // file.
  EXPECT_NE(error.find("unknown side \"up\" (+x, -x, +y, -y, +z or -z)"), std::string::npos) << error;
  EXPECT_NE(error.find("scene.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace standalone
