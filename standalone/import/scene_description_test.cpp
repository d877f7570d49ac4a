// The scene description behind `maploom info`, on the shipped example scene and on a
// scene with a missing image: nodes in hierarchy order, channels, materials, images.
#include "standalone/import/scene_description.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "standalone/import/import_test_support.h"

namespace standalone {
namespace {

// Loads two scenes and checks what the description makes of them. The shipped example is found
// through an environment variable, or from the working directory when that is unset, and is
// checked field by field. A small scene written by the second test is checked as exact printed
// text, so any change in wording or indentation shows up there.
std::string SourceDir() {
  const char* dir = std::getenv("MAPLOOM_SOURCE_DIR");
  return dir ? dir : ".";
}

TEST(SceneDescription, ShippedExampleShowsEveryFeature) {
  SceneNode root("root");
  ImportReport report;
  std::string error;
  ASSERT_TRUE(LoadScene(SourceDir() + "/examples/example.json", root, &report, &error)) << error;
  EXPECT_TRUE(report.warnings.empty()) << report.warnings[0];
  const SceneDescription d = DescribeScene(root);
  ASSERT_EQ(d.nodes.size(), 3u);
  const NodeDescription& box = d.nodes[0];
  EXPECT_EQ(box.name, "Box");
  EXPECT_TRUE(box.geometric);
  EXPECT_EQ(box.faces, 10);
  EXPECT_EQ(box.selectedVerts, 2);
  ASSERT_EQ(box.channels.size(), 7u);
  EXPECT_EQ(box.channels[0].channel, 1);
  EXPECT_EQ(box.channels[0].mapVerts, 12);
  EXPECT_EQ(box.channels[0].mapFaces, 10);
  // The cross of the unwrap spans the whole tile; faces by sub-material of their material ID.
  ASSERT_TRUE(box.channels[0].hasBounds);
  EXPECT_EQ(box.channels[0].minU, 0.0f);
  EXPECT_EQ(box.channels[0].maxU, 1.0f);
  EXPECT_EQ(box.channels[0].minV, 0.0f);
  EXPECT_EQ(box.channels[0].maxV, 1.0f);
  EXPECT_EQ(box.slotFaces, (std::vector<int>{2, 4, 4, 0, 0, 0, 0}));
  ASSERT_EQ(box.material.kind, MaterialDescription::Kind::Multi);
  ASSERT_EQ(box.material.slots.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    const MaterialDescription& slot = box.material.slots[i];
    EXPECT_EQ(slot.kind, MaterialDescription::Kind::Standard);
    ASSERT_TRUE(slot.hasDiffuse);
    EXPECT_TRUE(slot.diffuse.imageFound) << slot.diffuse.imagePath;
    EXPECT_EQ(slot.diffuse.channel, static_cast<int>(i) + 1);
  }
  // The example's open box: the four bottom edges are open, and channel 1 is split along
  // the sides' seams (12 map vertices for 8 vertices).
  auto* geom = dynamic_cast<GeomObject*>(root.FindByName("Box")->object());
  ASSERT_TRUE(geom);
  EXPECT_EQ(testing::OpenEdges(geom->mesh()), 4);
  EXPECT_EQ(d.nodes[1].superClass, CAMERA_CLASS_ID);
  EXPECT_EQ(d.nodes[2].superClass, LIGHT_CLASS_ID);
  EXPECT_FALSE(d.nodes[1].geometric);
}

class SceneDescriptionText : public testing::ImportFolder {};

TEST_F(SceneDescriptionText, IndentedLinesPerNodeChannelMaterialAndImage) {
  const std::string scene = Write("s.json", R"({"nodes": [{"name": "Parent", "children": [
    {"name": "Tri", "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]],
       "channels": {"3": {"verts": [[0,0]]}}},
     "material": {"type": "multi", "slots": [null, {"type": "standard",
       "diffuse": {"type": "bitmap", "image": "lost.png", "channel": 3, "cropU": 0.5}}]}}]}]})");
  SceneNode root("root");
  ImportReport report;
  std::string error;
  ASSERT_TRUE(LoadScene(scene, root, &report, &error)) << error;
  EXPECT_EQ(FormatSceneDescription(DescribeScene(root)),
            "Parent (helper)\n"
            "  Tri (geometry, 1 faces, 3 vertices)\n"
            "    channel 3: 1 map vertices, no map faces\n"
            "    material: multi/sub-object, 2 slots\n"
            "      slot 1 (1 face): empty\n"
            "      slot 2 (0 faces): standard, diffuse bitmap, explicit, channel 3, crop 0.5 0 1 1, image lost.png NOT FOUND\n");
}

}  // namespace
}  // namespace standalone
