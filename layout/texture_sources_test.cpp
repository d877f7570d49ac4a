// The texture-source search: every outcome of the walk of a standard or multi/sub-object
// material, with the exact messages the user sees.
#include <functional>

#include <gtest/gtest.h>

#include "layout/test_scene.h"

namespace layout_test {
namespace {

using standalone::Material;
using standalone::MultiMaterial;

constexpr int kMissing = 5;  // a channel the mesh lacks

// A bitmap-textured standard material on channel ch (uvw: the texture's UVW source).
std::shared_ptr<Material> Tex(int ch, int uvw = 0) { return MakeStd(MakeTexture(ch, MakeImage(1, 1, {{}}), uvw)); }
// The null diffuse texture makes the walk pass over this sub-material, yet it still takes up a
// number, so those after it keep theirs.
std::shared_ptr<Material> Plain() { return MakeStd(nullptr); }
// Has a texture, but one whose class ID is not the bitmap texture's, so the search skips it before
// reading its UVW source or channel.
std::shared_ptr<Material> OtherClass() {
  return MakeStd(std::make_shared<standalone::OtherTexture>(Class_ID(0x1234, 0)));
}
// Position i in the list becomes sub-material number i + 1: the second entry is projection 2, the
// eighth a fallback candidate. Null entries stand for empty slots.
std::shared_ptr<Material> Multi(std::vector<std::shared_ptr<Material>> slots) {
  auto m = std::make_shared<MultiMaterial>();
  m->slots = std::move(slots);
  return m;
}

// One face with map channels 1, 2 and 3.
Mesh ChannelMesh() {
  // Channels 1 to 3 only, so both kMissing and the channel 6 used in one case below lack map
  // faces.
  Mesh mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  for (int ch = 1; ch <= 3; ++ch) SetChannel(mesh, ch, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  return mesh;
}

// One message box as the user sees it. The defaulted comparison lets whole lists be compared, and
// the stream operator makes a failure readable.
struct Box {
  std::string caption, text;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) { return os << b.caption << ": \"" << b.text << "\""; }

const Box kMapError{"Map Error!", "UVW mapping must be set to explicit, aborting.."};
// The id is the sub-material number, not the table slot: sub-material 3 on channel 5 gives "map
// channel 5" and "texture map id 3", though it would have gone into slot 1.
Box ProjectionWarning(int ch, int id) {
  return {"Map Channel Warning!", "There are no faces with map channel " + std::to_string(ch) +
                                      ".\nIgnoring texture map id " + std::to_string(id) + ".\n"};
}
Box FallbackWarning(int ch) {
  return {"Map Channel Warning!", "There are no faces with map channel " + std::to_string(ch) +
                                      ".\nIgnoring texture map.\n"};
}

// The part of a TextureSource that tells which sub-material won. Id 0 means the fallback, which
// includes the texture of a standard material, since its number 1 is no projection.
struct Slot {
  int textureMapId, channel;
  bool operator==(const Slot&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Slot& s) { return os << "{id " << s.textureMapId << ", ch " << s.channel << "}"; }

TEST(FindTextureSources, Outcomes) {
  struct Case {
    const char* name;
    // A function rather than a finished material, so that each case builds its own after
    // LayoutScene has reset the host state.
    std::function<std::shared_ptr<Material>()> material;
    // False only for a UVW source other than 0; a missing channel warns and still returns true.
    bool goesOn;
    std::vector<Slot> slots;  // slots 0 to count - 1
    std::vector<Box> boxes;
  };
  // In the case that stops at sub-material 3, the later entries are traps: number 4 would raise
  // the map error and number 5 a second warning if the walk went on. Where a map error follows a
  // good projection, the count goes back to 0, so no slots are expected.
  const std::vector<Case> cases = {
      {"standard material, bitmap texture", [] { return Tex(2); }, true, {{0, 2}}, {}},
      {"standard material without texture", Plain, true, {}, {}},
      {"standard material, texture of another class", OtherClass, true, {}, {}},
      {"material of another class",
       [] {
         // The texture itself would be usable, so only the material's class can be what leaves the
         // table empty.
         auto m = std::make_shared<standalone::OtherMaterial>(Class_ID(0x77, 0));
         m->diffuse = MakeTexture(1, MakeImage(1, 1, {{}}));
         return m;
       },
       true, {}, {}},
      {"no material", [] { return std::shared_ptr<Material>(); }, true, {}, {}},
      {"seven textured sub-materials: the six projections, sub-material 1 unused",
       [] { return Multi({Tex(1), Tex(1), Tex(2), Tex(3), Tex(1), Tex(2), Tex(3)}); }, true,
       {{2, 1}, {3, 2}, {4, 3}, {5, 1}, {6, 2}, {7, 3}}, {}},
      {"sub-materials 2 and 4", [] { return Multi({Plain(), Tex(1), Plain(), Tex(2)}); }, true, {{2, 1}, {4, 2}}, {}},
      {"sub-material 3 on a missing channel stops the walk",
       [] { return Multi({Plain(), Tex(1), Tex(kMissing), Tex(1, 1), Tex(kMissing), Tex(1), Tex(1)}); }, true,
       {{2, 1}}, {ProjectionWarning(kMissing, 3)}},
      {"only sub-material 1", [] { return Multi({Tex(3), Plain()}); }, true, {{0, 3}}, {}},
      {"only sub-material 1, on a missing channel", [] { return Multi({Tex(kMissing)}); }, true, {},
       {FallbackWarning(kMissing)}},
      {"sub-material 2 on a missing channel, sub-material 1 usable",
       [] { return Multi({Tex(2), Tex(kMissing), Tex(1)}); }, true, {{0, 2}}, {ProjectionWarning(kMissing, 2)}},
      {"both warnings in one search", [] { return Multi({Tex(6), Tex(kMissing)}); }, true, {},
       {ProjectionWarning(kMissing, 2), FallbackWarning(6)}},
      {"a projection found: the fallback's missing channel is never mentioned",
       [] { return Multi({Tex(kMissing), Tex(1)}); }, true, {{2, 1}}, {}},
      {"sub-material 8 as the fallback",
       [] { return Multi({nullptr, Plain(), Plain(), Plain(), Plain(), Plain(), Plain(), Tex(3)}); }, true,
       {{0, 3}}, {}},
      {"sub-materials 1 and 8: 8 is not examined, not even its UVW source",
       [] { return Multi({Tex(1), Plain(), Plain(), Plain(), Plain(), Plain(), Plain(), Tex(2, 1)}); }, true,
       {{0, 1}}, {}},
      {"empty sub-material slots are passed over", [] { return Multi({nullptr, nullptr, Tex(2), nullptr}); }, true,
       {{3, 2}}, {}},
      {"projection not on an explicit channel", [] { return Multi({Plain(), Tex(1), Tex(2, 1)}); }, false, {},
       {kMapError}},
      {"first fallback candidate not on an explicit channel", [] { return Multi({Tex(1, 2), Tex(1)}); }, false, {},
       {kMapError}},
      {"standard material not on an explicit channel", [] { return Tex(1, 1); }, false, {}, {kMapError}},
  };
  for (const Case& c : cases) {
    // A new scene for each case resets the host state, so the boxes read below belong to this case
    // alone.
    LayoutScene scene(4, 4);
    SceneNode node("object");
    node.SetMaterial(c.material());
    Mesh mesh = ChannelMesh();
    TextureSource table[kTextureSourceSlots];
    // A wrong count to start with: the search has to set it on every path, including the early
    // return for a node without a material.
    scene.u.textureSourceCount = 99;

    const bool goesOn = scene.u.FindTextureSources(&node, &mesh, table);
    EXPECT_EQ(goesOn, c.goesOn) << c.name;
    std::vector<Slot> slots;
    // Only counted slots are compared. Later ones may hold leftovers, such as a projection
    // rejected for its channel or the fallback candidate in slot 6.
    for (int k = 0; k < scene.u.textureSourceCount; ++k) {
      slots.push_back({table[k].textureMapId, table[k].channel});
      EXPECT_EQ(table[k].channelFaces, mesh.mapFaces(table[k].channel)) << c.name;
      EXPECT_NE(table[k].bitmap, nullptr) << c.name;
    }
    EXPECT_EQ(slots, c.slots) << c.name;
    std::vector<Box> boxes;
    // Order counts too: the projection's warning comes during the walk, the fallback's after it.
    for (const auto& b : standalone::Host().messageBoxes) {
      boxes.push_back({b.caption, b.text});
      EXPECT_EQ(b.type, MB_OK) << c.name;
    }
    EXPECT_EQ(boxes, c.boxes) << c.name;
  }
}

TEST(FindTextureSources, CropRectangleAndMissingImage) {
  struct Case {
    const char* name;
    std::function<void(standalone::BitmapTexture&)> setup;
    float u, v, width, height;
  };
  const Case cases[] = {
      {"parameters 0 to 3", [](standalone::BitmapTexture& t) { t.SetCrop(0.25f, 0.5f, 0.5f, 0.25f); }, 0.25f, 0.5f,
       0.5f, 0.25f},
      // Four different values: read in any other order, some field gets another's.
      {"parameters 0 to 3, all different",
       [](standalone::BitmapTexture& t) { t.SetCrop(0.125f, 0.25f, 0.5f, 0.75f); }, 0.125f, 0.25f, 0.5f, 0.75f},
      {"no parameter block 0: the whole texture", [](standalone::BitmapTexture& t) { t.RemoveParamBlock(); }, 0, 0,
       1, 1},
  };
  for (const Case& c : cases) {
    LayoutScene scene(4, 4);
    auto texture = MakeTexture(1, nullptr);  // no image: still counted
    // The crop must be set before the search, which copies the values into the slot.
    c.setup(*texture);
    SceneNode node("object");
    node.SetMaterial(MakeStd(texture));
    Mesh mesh = ChannelMesh();
    TextureSource table[kTextureSourceSlots];
    ASSERT_TRUE(scene.u.FindTextureSources(&node, &mesh, table)) << c.name;
    // The lone texture is read into slot 6 and then copied to slot 0, so the checks below also
    // show that the crop survives the copy.
    ASSERT_EQ(scene.u.textureSourceCount, 1) << c.name;
    EXPECT_EQ(table[0].bitmap, nullptr) << c.name;
    // Exact comparison works because all the fractions used are sums of powers of two, which a
    // float holds without rounding.
    EXPECT_EQ(table[0].cropU, c.u) << c.name;
    EXPECT_EQ(table[0].cropV, c.v) << c.name;
    EXPECT_EQ(table[0].cropWidth, c.width) << c.name;
    EXPECT_EQ(table[0].cropHeight, c.height) << c.name;
  }
}

}  // namespace
}  // namespace layout_test
