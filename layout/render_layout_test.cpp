// The render driver: the layout pixel mapping, the wireframe (visibility, open edges,
// material filter, wrap), colours, the early ends and what they release.
#include <limits>

#include "layout/layout_pixel_mapping.h"
#include <gtest/gtest.h>

#include "layout/test_scene.h"

namespace layout_test {
namespace {

TEST(LayoutPixelMapping, Examples) {
  struct Case {
    float u, v;
    int width, height;
    LayoutPixel expected;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 640, 480, {0, 479}},
      {1.0f, 1.0f, 640, 480, {640, 0}},  // one past the right edge: wrap mode puts it on 0
      {0.5f, 0.5f, 640, 480, {320, 240}},  // trunc(479 * 0.5) = 239
      {-0.001f, 0.0f, 640, 480, {0, 479}},  // trunc(-0.64) = 0
      {0.0f, 1.01f, 640, 480, {0, -4}},  // wrap mode moves it to row 479
  };
  for (const Case& c : cases) {
    LayoutPixel p;
    ASSERT_TRUE(MapLayoutPixel({c.u, c.v, 0.0f}, c.width, c.height, &p)) << c.u << ", " << c.v;
    EXPECT_EQ(p.x, c.expected.x) << c.u << ", " << c.v;
    EXPECT_EQ(p.y, c.expected.y) << c.u << ", " << c.v;
  }
}

TEST(LayoutPixelMapping, RefusesWhatItCannotPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (Point3 uv : {Point3{nan, 0, 0}, Point3{0, nan, 0}, Point3{inf, 0, 0}, Point3{0, -inf, 0},
                    Point3{1e30f, 0, 0}}) {
    LayoutPixel p{7, 7};
    EXPECT_FALSE(MapLayoutPixel(uv, 640, 480, &p));
    EXPECT_EQ(p, (LayoutPixel{7, 7}));
  }
}

// Two faces on a square of the layout, sharing the diagonal 0-2, which neither shows:
//
//   v=0.75  3 ------ 2      f0 = (0, 1, 2): sides 0-1, 1-2 visible, 2-0 hidden; material ID 1
//           |  f1  / |      f1 = (0, 2, 3): sides 2-3, 3-0 visible, 0-2 hidden; material ID 0
//           |    /   |
//           |  /  f0 |      In an 8 x 9 image the corners land on columns 2 and 6 and on
//   v=0.25  0 ------ 1      rows 6 and 2; the diagonal, an exact one, one row lower.
//        u=0.25   u=0.75
Mesh SquareMesh() {
  const std::vector<Point3> uv = {{0.25f, 0.25f, 0}, {0.75f, 0.25f, 0}, {0.75f, 0.75f, 0}, {0.25f, 0.75f, 0}};
  Mesh mesh = MakeMesh(uv, {{0, 1, 2}, {0, 2, 3}});
  mesh.faces()[0].flags = EDGE_A | EDGE_B;
  mesh.faces()[0].setMatID(1);
  mesh.faces()[1].flags = EDGE_B | EDGE_C;
  mesh.faces()[1].setMatID(0);
  SetChannel(mesh, 1, uv, {{0, 1, 2}, {0, 2, 3}});
  return mesh;
}

using Rows = std::vector<std::string>;

TEST(Wireframe, VisibilityOpenEdgesAndMaterialFilter) {
  struct Case {
    const char* name;
    bool drawAll, markOpen, useMatId;
    int matId;
    Rows expected;
  };
  const Case cases[] = {
      {"visible edges, open ones marked", false, true, false, 1,
       {"........", "........", "..GGGGG.", "..G...G.", "..G...G.", "..G...G.", "..GGGGG.", "........", "........"}},
      // The diagonal has two faces: line colour. Its ends are overdrawn by the sides drawn
      // after it; the last pixel lies outside the square.
      {"all edges", true, true, false, 1,
       {"........", "......W.", "..GGGGG.", "..G.W.G.", "..GW..G.", "..G...G.", "..GGGGG.", "........", "........"}},
      {"open edges not marked", false, false, false, 1,
       {"........", "........", "..WWWWW.", "..W...W.", "..W...W.", "..W...W.", "..WWWWW.", "........", "........"}},
      // m = 2 selects material ID 1: f0's sides; the diagonal passes but stays hidden.
      {"material ID 2", false, true, true, 2,
       {"........", "........", "......G.", "......G.", "......G.", "......G.", "..GGGGG.", "........", "........"}},
      {"material ID 1", false, true, true, 1,
       {"........", "........", "..GGGGG.", "..G.....", "..G.....", "..G.....", "..G.....", "........", "........"}},
      {"material ID 1, all edges", true, true, true, 1,
       {"........", "......W.", "..GGGGG.", "..G.W...", "..GW....", "..G.....", "..G.....", "........", "........"}},
      {"material ID 0 selects no face", true, true, true, 0,
       {"........", "........", "........", "........", "........", "........", "........", "........", "........"}},
      {"material ID 3: no face has ID 2", true, true, true, 3,
       {"........", "........", "........", "........", "........", "........", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    LayoutScene scene(8, 9);
    scene.Check(kDrawAllEdges, c.drawAll);
    scene.Check(kMarkOpenEdges, c.markOpen);
    scene.Check(kUseMatId, c.useMatId);
    scene.SetMatId(c.matId);
    scene.Pick(scene.AddNode(SquareMesh()));
    EXPECT_EQ(Picture(scene.Image()), c.expected) << c.name;
  }
}

// With "Texture Map Triangles" on and nothing to bake — no material, a material without a
// texture — the render draws as with the setting off, material filter included.
TEST(Wireframe, TextureMapTrianglesWithoutUsableTexture) {
  const Rows expected = {"........", "........", "......G.", "......G.", "......G.", "......G.", "..GGGGG.", "........", "........"};
  for (bool withMaterial : {false, true}) {
    LayoutScene scene(8, 9);
    scene.u.settings.textureMapTriangles = 1;
    scene.Check(kUseMatId, true);
    scene.SetMatId(2);
    SceneNode* node = scene.AddNode(SquareMesh());
    if (withMaterial) node->SetMaterial(MakeStd(nullptr));
    scene.Pick(node);
    EXPECT_EQ(Picture(scene.Image()), expected) << (withMaterial ? "material without texture" : "no material");
    EXPECT_EQ(scene.u.textureSourceCount, 0);
    EXPECT_TRUE(standalone::Host().messageBoxes.empty());
  }
}

// With a texture baked, the wireframe is drawn only with "Overlay Wireframe", and then every
// edge regardless of "Use Mat ID" (m = 0 would select none). The faces cover columns 2 to 5
// and rows 2 to 5 of the square.
TEST(Wireframe, OverlayOnTheBakedFacesIgnoresTheMaterialFilter) {
  const BMM_Color_64 texel{0x1000, 0x2000, 0x3000, 0};
  Legend legend = kDefaultLegend;
  legend.push_back({{0x1000, 0x2000, 0x3000, 0xFFFF}, 'T'});
  struct Case {
    bool overlay;
    Rows expected;
  };
  const Case cases[] = {
      {false, {"........", "........", "..TTTT..", "..TTTT..", "..TTTT..", "..TTTT..", "........", "........", "........"}},
      {true, {"........", "........", "..GGGGG.", "..GTTTG.", "..GTTTG.", "..GTTTG.", "..GGGGG.", "........", "........"}},
  };
  for (const Case& c : cases) {
    LayoutScene scene(8, 9);
    scene.u.settings.textureMapTriangles = 1;
    scene.Check(kOverlayWireframe, c.overlay);
    scene.Check(kUseMatId, true);
    scene.SetMatId(0);
    SceneNode* node = scene.AddNode(SquareMesh());
    node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(1, 1, {texel}))));
    scene.Pick(node);
    EXPECT_EQ(Picture(scene.Image(), legend), c.expected) << "overlay " << c.overlay;
  }
}

// An edge along u = 1 maps to column W and is drawn on column 0; one above v = 1 wraps to
// the bottom rows.
//
//   (1, 0.75) 1          2 (0.5, 1.125)
//             |          |
//   (1, 0.25) 0          3 (0.5, 0.75)
TEST(Wireframe, WrapsAtTheImageEdges) {
  const std::vector<Point3> uv = {{1, 0.25f, 0}, {1, 0.75f, 0}, {0.5f, 1.125f, 0}, {0.5f, 0.75f, 0}};
  Mesh mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 0}, {2, 3, 2}});
  SetChannel(mesh, 1, uv, {{0, 1, 0}, {2, 3, 2}});
  LayoutScene scene(8, 9);
  scene.Pick(scene.AddNode(mesh));
  // Edge 0-1: column 8, moved to 0, rows 6 up to 2. Edge 2-3 starts on row -1, moved to
  // row 8; the walk goes on from there and wraps again to rows 0, 1, 2.
  const Rows expected = {"....G...", "....G...", "G...G...", "G.......", "G.......", "G.......", "G.......", "........", "....G..."};
  EXPECT_EQ(Picture(scene.Image()), expected);
}

TEST(RenderLayout, SwatchColoursAndAlpha) {
  LayoutScene scene(8, 9);
  scene.u.backgroundSwatch->SetColor(0x00FF0080);  // r 0x80, b 0xFF
  scene.u.lineSwatch->SetColor(0x00804020);
  scene.Check(kMarkOpenEdges, false);
  scene.Pick(scene.AddNode(SquareMesh()));
  EXPECT_EQ(scene.Image()->At(0, 0), (BMM_Color_64{0x8000, 0, 0xFF00, 0}));
  EXPECT_EQ(scene.Image()->At(2, 2), (BMM_Color_64{0x2000, 0x4000, 0x8000, 0xFFFF}));
}

// The edge table is rebuilt only on a pick or a channel change. After the object loses map
// vertices the table still names them: those edges are skipped, the rest drawn.
TEST(Wireframe, StaleEdgeTableSkipsVanishedMapVertices) {
  LayoutScene scene(8, 9);
  SceneNode* node = scene.AddNode(SquareMesh());
  scene.Pick(node);
  ASSERT_EQ(scene.u.edgeTable.Count(), 4);

  Mesh& mesh = LayoutScene::Geom(node)->mesh();
  mesh.setNumMapVerts(1, 3);  // map vertex 3 is gone; face f1 now refers outside
  mesh.setNumFaces(1);        // and so is face 1
  scene.u.RenderLayout();
  const Rows expected = {"........", "........", "......G.", "......G.", "......G.", "......G.", "..GGGGG.", "........", "........"};
  EXPECT_EQ(Picture(scene.Image()), expected);

  // With the material filter the face numbers of the table are checked against the mesh.
  scene.Check(kUseMatId, true);
  scene.SetMatId(1);  // selects only face 1, which is gone
  scene.u.RenderLayout();
  EXPECT_EQ(Picture(scene.Image()), Rows(9, "........"));
}

// A vanished map vertex that starts edges of the stale table: map vertices 2 and 3 go, and the
// table's slot 2 still lists the edge 2-3. The render mesh is a copy whose map vertices are
// exactly two long, so a read of vertex 2 lies past the channel's storage. Only the edge 0-1
// is left to draw.
TEST(Wireframe, StaleEdgeTableSkipsEdgesStartingAtVanishedMapVertices) {
  LayoutScene scene(8, 9);
  SceneNode* node = scene.AddNode(SquareMesh());
  scene.Pick(node);
  ASSERT_TRUE(scene.u.edgeTable.HasList(2));

  LayoutScene::Geom(node)->mesh().setNumMapVerts(1, 2);
  scene.Check(kDrawAllEdges, true);
  scene.u.RenderLayout();
  const Rows expected = {"........", "........", "........", "........", "........", "........", "..GGGGG.", "........", "........"};
  EXPECT_EQ(Picture(scene.Image()), expected);
}

// Layout coordinates that are not numbers: edges and ticks at such vertices are skipped.
TEST(Wireframe, NonFiniteLayoutCoordinatesAreSkipped) {
  Mesh mesh = SquareMesh();
  mesh.mapVerts(1)[3].x = std::numeric_limits<float>::quiet_NaN();
  mesh.mapVerts(1)[2].y = std::numeric_limits<float>::infinity();
  mesh.vertSel().Set(2);
  mesh.vertSel().Set(3);
  LayoutScene scene(8, 9);
  scene.Check(kUseTickMarks, true);
  scene.Pick(scene.AddNode(mesh));
  const Rows expected = {"........", "........", "........", "........", "........", "........", "..GGGGG.", "........", "........"};
  EXPECT_EQ(Picture(scene.Image()), expected);
}

// The early ends: each one releases the render mesh the host handed out, leaves the image
// as it stands (background, or what the bake pass drew) and does not refresh the window.
TEST(RenderLayout, EarlyEndsReleaseTheMeshAndSkipTheRefresh) {
  struct Case {
    const char* name;
    void (*setup)(LayoutScene&, SceneNode*);
    const char* caption;  // the message the end shows, or null
    bool assertion;
  };
  const Case cases[] = {
      {"object is not geometry",
       [](LayoutScene&, SceneNode* node) {
         node->SetObject(std::make_shared<standalone::PlainObject>(standalone::CAMERA_CLASS_ID));
       },
       nullptr, true},
      {"no render mesh",
       [](LayoutScene&, SceneNode* node) {
         LayoutScene::Geom(node)->SetRenderMeshMode(GeomObject::RenderMeshMode::None);
       },
       nullptr, false},
      {"mesh without the layout channel", [](LayoutScene& s, SceneNode*) { s.SetChannel(7); }, nullptr, false},
      {"texture not on an explicit channel",
       [](LayoutScene& s, SceneNode* node) {
         s.u.settings.textureMapTriangles = 1;
         node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(1, 1, {{1, 2, 3, 4}}), 1)));
       },
       "Map Error!", false},
  };
  for (const Case& c : cases) {
    LayoutScene scene(8, 9);
    scene.u.backgroundSwatch->SetColor(0x00010203);
    SceneNode* node = scene.AddNode(SquareMesh());
    scene.Pick(node);
    MemoryBitmap* image = scene.Shown();
    const int refreshes = image->refreshCount();
    c.setup(scene, node);
    standalone::ResetHostState();

    scene.u.RenderLayout();
    EXPECT_EQ(GeomObject::LiveMeshCopies(), 0) << c.name;
    EXPECT_EQ(image->refreshCount(), refreshes) << c.name;
    EXPECT_EQ(Picture(image, {{{0x0300, 0x0200, 0x0100, 0}, '.'}}), Rows(9, "........")) << c.name;
    const auto& boxes = standalone::Host().messageBoxes;
    if (c.caption) {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes[0].caption, c.caption);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.name;
    }
    EXPECT_EQ(standalone::Host().assertions.size(), c.assertion ? 1u : 0u) << c.name;
    if (c.assertion) {
      EXPECT_EQ(standalone::Host().assertions[0].file, "asciiout");
    }
  }
}

TEST(RenderLayout, FullRenderReleasesTheMeshAndRefreshesOnce) {
  LayoutScene scene(8, 9);
  SceneNode* node = scene.AddNode(SquareMesh());
  scene.Pick(node);
  MemoryBitmap* image = scene.Shown();
  const int refreshes = image->refreshCount();
  scene.u.RenderLayout();
  EXPECT_EQ(image->refreshCount(), refreshes + 1);
  EXPECT_EQ(GeomObject::LiveMeshCopies(), 0);
  EXPECT_EQ(LayoutScene::Geom(node)->renderMeshRequests(), 3);  // pick: rebuild + render; render
}

TEST(RenderLayout, VanishedNodeIsForgottenAndNothingIsDrawn) {
  LayoutScene scene(8, 9);
  SceneNode* node = scene.AddNode(SquareMesh());
  scene.u.pickedNode = node;
  auto detached = scene.core.root().Detach(node);
  scene.u.RenderLayout();
  EXPECT_EQ(scene.u.pickedNode, nullptr);
  EXPECT_EQ(scene.u.outputBitmap, nullptr);
  EXPECT_EQ(LayoutScene::Geom(node)->renderMeshRequests(), 0);
}

TEST(RenderLayout, OutputImageThatCannotBeCreated) {
  LayoutScene scene(8, 9);
  SceneNode* node = scene.AddNode(SquareMesh());
  standalone::Bitmaps().FailNextCreations(1);
  scene.Pick(node);
  EXPECT_EQ(scene.u.outputBitmap, nullptr);
  EXPECT_EQ(scene.u.pickedNode, node);
  EXPECT_EQ(GeomObject::LiveMeshCopies(), 0);
}

}  // namespace
}  // namespace layout_test
