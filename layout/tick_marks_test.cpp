// The tick pass: one clipped cross per face corner of a selected vertex, at that corner's
// layout position, under the material filter whenever "Use Mat ID" is ticked.
#include <set>

#include <gtest/gtest.h>

#include "layout/test_scene.h"

namespace layout_test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels of the cross at (x, y) in a w x h image: both strokes are exact diagonals, which
// the line walk draws one row below their nominal ends; pixels outside are dropped.
Pixels Cross(int x, int y, int w, int h) {
  Pixels p;
  for (int i = 0; i <= 8; ++i)
    for (int px : {x - 4 + i, x + 4 - i})
      if (px >= 0 && px < w && y - 3 + i >= 0 && y - 3 + i < h) p.insert({px, y - 3 + i});
  return p;
}

Pixels PixelsOf(MemoryBitmap* image, const BMM_Color_64& colour) {
  Pixels p;
  for (int y = 0; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x)
      if (image->At(x, y) == colour) p.insert({x, y});
  return p;
}

// Mesh vertex 0 is selected. Its UVs are split: face f0 (material ID 0) has it at map vertex
// 0, face f1 (material ID 1) at map vertex 3. Face f2 refers outside the vertices and the
// map vertices and adds no cross.
//
//   v=0.5  2     3          in a 16 x 17 image: map vertex 0 at (0, 16), a cross clipped at
//          |  \             the bottom-left corner; map vertex 3 at (8, 8)
//   v=0    0 --- 1
//        u=0   u=0.5
Mesh SplitMesh() {
  Mesh mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 1, 2}, {99, 0, 1}});
  mesh.faces()[1].setMatID(1);
  mesh.faces()[2].setMatID(1);
  SetChannel(mesh, 1, {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}}, {{0, 1, 2}, {3, 1, 2}, {0, 99, 1}});
  mesh.vertSel().Set(0);
  return mesh;
}

TEST(TickMarks, CrossesPerSelectedCornerUnderTheMaterialFilter) {
  const int w = 16, h = 17;
  Pixels both = Cross(0, 16, w, h);
  both.merge(Cross(8, 8, w, h));
  struct Case {
    const char* name;
    bool ticks, useMatId;
    int matId;
    bool texturePass;
    Pixels expected;
  };
  const Case cases[] = {
      {"every corner of vertex 0", true, false, 1, false, both},
      {"material ID 1: face f0 only", true, true, 1, false, Cross(0, 16, w, h)},
      {"material ID 2: face f1 only", true, true, 2, false, Cross(8, 8, w, h)},
      {"material ID 0: no face", true, true, 0, false, {}},
      // The ticks keep the filter while the texture pass is active.
      {"bake pass, material ID 2", true, true, 2, true, Cross(8, 8, w, h)},
      {"tick marks off", false, false, 1, false, {}},
  };
  for (const Case& c : cases) {
    LayoutScene scene(w, h);
    scene.Check(kUseTickMarks, c.ticks);
    scene.Check(kUseMatId, c.useMatId);
    scene.SetMatId(c.matId);
    SceneNode* node = scene.AddNode(SplitMesh());
    if (c.texturePass) {
      scene.u.settings.textureMapTriangles = 1;
      node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(1, 1, {{0x1000, 0x2000, 0x3000, 0}}))));
    }
    scene.Pick(node);
    EXPECT_EQ(PixelsOf(scene.Image(), kTick), c.expected) << c.name;
    EXPECT_EQ(scene.u.textureSourceCount, c.texturePass ? 1 : 0) << c.name;
    EXPECT_EQ(GeomObject::LiveMeshCopies(), 0) << c.name;
  }
}

}  // namespace
}  // namespace layout_test
