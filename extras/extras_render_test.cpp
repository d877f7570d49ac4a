// The Extras page's render hooks on small drawn fixtures: mirrored faces in the bake, the
// bake by material ID with its per-slot messages, clip mode for the wireframe, padding and
// the transparent background after the bake, the face fill before the wireframe, and strokes
// of a width.
#include <gtest/gtest.h>

#include <set>

#include "extras/passes/face_fill.h"
#include "extras/passes/stroke.h"
#include "extras/extras_test_scene.h"

namespace layout_test {
namespace {

// A 4 x 4 texture whose every texel differs, so that a pixel tells which texel it shows.
MemoryBitmap* Texels() {
  std::vector<BMM_Color_64> texels;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) texels.push_back({static_cast<WORD>(0x1000 * (c + 1)), static_cast<WORD>(0x100 * (r + 1)), 0x55, 0});
  return MakeImage(4, 4, texels);
}

// The picture of faces baked into a 16 x 16 image with a standard material, layout on
// channel 1 and texture coordinates on channel 2.
std::vector<BMM_Color_64> Bake(const std::vector<Point3>& layout, const std::vector<Point3>& texture,
                               const std::vector<Tri>& faces, bool mirrored) {
  Mesh mesh = MakeMesh(layout, faces);
  SetChannel(mesh, 1, layout, faces);
  SetChannel(mesh, 2, texture, faces);
  ExtrasScene scene(16, 16);
  scene.u.settings.textureMapTriangles = 1;
  scene.extras.settings.bakeMirrored = mirrored ? 1 : 0;
  SceneNode* node = scene.AddNode(mesh);
  node->SetMaterial(MakeStd(MakeTexture(2, Texels())));
  scene.Pick(node);
  MemoryBitmap* image = scene.Image();
  return {image->pixels(), image->pixels() + 16 * 16};
}

std::vector<Tri> Reversed(std::vector<Tri> faces) {
  for (Tri& t : faces) std::swap(t[1], t[2]);
  return faces;
}

// A mirrored island is the same triangles wound the other way:
//
//   3 ------ 2        counter-clockwise (0 1 2) and (0 2 3);
//   |     /  |        its mirrored twin (0 2 1) and (0 3 2) covers the same pixels
//   |   /    |        with the same texels, each corner keeping its own (u, v)
//   | /      |
//   0 ------ 1
TEST(BakeMirrored, MirroredIslandFillsTheSamePixelsAsItsTwin) {
  const std::vector<Point3> layout = {{0.1f, 0.15f, 0}, {0.85f, 0.1f, 0}, {0.9f, 0.8f, 0}, {0.12f, 0.9f, 0}};
  const std::vector<Point3> texture = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<Tri> faces = {{0, 1, 2}, {0, 2, 3}};
  const std::vector<BMM_Color_64> plain = Bake(layout, texture, faces, false);
  const std::vector<BMM_Color_64> background(16 * 16, kBackground);
  ASSERT_NE(plain, background);

  // Off: as written, the twin is not drawn at all.
  EXPECT_EQ(Bake(layout, texture, Reversed(faces), false), background);
  // On: the twin and the island itself come out pixel for pixel as the island without it.
  EXPECT_EQ(Bake(layout, texture, Reversed(faces), true), plain);
  EXPECT_EQ(Bake(layout, texture, faces, true), plain);
  // A face of no area stays unfilled.
  EXPECT_EQ(Bake({{0.1f, 0.1f, 0}, {0.5f, 0.5f, 0}, {0.9f, 0.9f, 0}}, texture, {{0, 1, 2}}, true), background);
}

// A layout mirrored in u (as a symmetric model's second half is) is filled with the
// texture the right way round: its pixels show the texels of their own corners.
TEST(BakeMirrored, MirroredHalfShowsItsOwnTexture) {
  // One triangle and its mirror image in u = 0.5; texture coordinates the same.
  const std::vector<Point3> layout = {{0.05f, 0.05f, 0}, {0.45f, 0.05f, 0}, {0.05f, 0.45f, 0},
                                      {0.95f, 0.05f, 0}, {0.55f, 0.05f, 0}, {0.95f, 0.45f, 0}};
  const std::vector<Point3> texture = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<BMM_Color_64> image = Bake(layout, texture, {{0, 1, 2}, {3, 4, 5}}, true);
  auto at = [&](int x, int y) { return image[static_cast<std::size_t>(y * 16 + x)]; };
  // The right-angle corner (u = 0, texel column 0, v flipped: texel row 3) at the bottom
  // left of the first face and at the bottom right of its mirror image.
  EXPECT_EQ(at(1, 14), at(14, 14));
  EXPECT_EQ(at(1, 14).a, 0xFFFF);
  EXPECT_EQ(at(1, 14).r, 0x1000);
}

// Three quads side by side, material IDs 0, 1, 2; sub-materials red, blue, green on their
// own channels.
//
//   v 0.9 +------+------+------+
//         | id 0 | id 1 | id 2 |
//   v 0.1 +------+------+------+
//        0.05   0.35   0.65   0.95
struct ThreeMaterials {
  static constexpr BMM_Color_64 kRed{0xF000, 0, 0, 0}, kBlue{0, 0, 0xF000, 0}, kGreen{0, 0xF000, 0, 0};
  ThreeMaterials(int width = 30, int height = 10) : scene(width, height) {
    std::vector<Point3> verts;
    std::vector<Tri> faces;
    for (int q = 0; q < 3; ++q) {
      const float u0 = 0.05f + 0.3f * static_cast<float>(q), u1 = u0 + 0.3f;
      const auto i = static_cast<DWORD>(verts.size());
      verts.insert(verts.end(), {{u0, 0.1f, 0}, {u1, 0.1f, 0}, {u1, 0.9f, 0}, {u0, 0.9f, 0}});
      faces.push_back({i, i + 1, i + 2});
      faces.push_back({i, i + 2, i + 3});
    }
    Mesh mesh = MakeMesh(verts, faces);
    SetChannel(mesh, 1, verts, faces);
    SetChannel(mesh, 3, verts, faces);
    for (int f = 0; f < 6; ++f) mesh.faces()[f].setMatID(static_cast<WORD>(f / 2));
    node = scene.AddNode(mesh);
    material = std::make_shared<standalone::MultiMaterial>();
    for (BMM_Color_64 c : {kRed, kBlue, kGreen}) material->slots.push_back(MakeStd(MakeTexture(1, MakeImage(1, 1, {c}))));
    node->SetMaterial(material);
    scene.u.settings.textureMapTriangles = 1;
  }
  standalone::BitmapTexture* Texture(int slot) {
    auto* sub = static_cast<standalone::StdMaterial*>(material->slots[static_cast<std::size_t>(slot)].get());
    return static_cast<standalone::BitmapTexture*>(sub->diffuse.get());
  }
  // The colour in the middle of quad q, without its alpha; 'a' holds whether it is opaque.
  BMM_Color_64 Middle(int q) { return scene.Image()->At(5 + 10 * q, 5); }
  ExtrasScene scene;
  SceneNode* node;
  std::shared_ptr<standalone::MultiMaterial> material;
};

BMM_Color_64 Opaque(BMM_Color_64 c) { return {c.r, c.g, c.b, 0xFFFF}; }

TEST(SubMaterialsByMaterialId, EachFaceTakesItsOwnSubMaterial) {
  ThreeMaterials t;
  t.scene.extras.settings.subMaterialsByMatId = 1;
  t.scene.Pick(t.node);
  EXPECT_EQ(t.Middle(0), Opaque(ThreeMaterials::kRed));
  EXPECT_EQ(t.Middle(1), Opaque(ThreeMaterials::kBlue));
  EXPECT_EQ(t.Middle(2), Opaque(ThreeMaterials::kGreen));
  EXPECT_EQ(t.scene.u.textureSourceCount, 3);
  EXPECT_TRUE(standalone::Host().messageBoxes.empty());

  // As written, sub-materials 2 and 3 are projections chosen by normal: every quad the same.
  ThreeMaterials asWritten;
  asWritten.scene.Pick(asWritten.node);
  EXPECT_EQ(asWritten.Middle(0), asWritten.Middle(1));
  EXPECT_EQ(asWritten.Middle(1), asWritten.Middle(2));
}

TEST(SubMaterialsByMaterialId, IdsWrapAroundTheSlotCountAndReadEachSlotsChannelAndCrop) {
  ThreeMaterials t;
  t.scene.extras.settings.subMaterialsByMatId = 1;
  Mesh& mesh = LayoutScene::Geom(t.node)->mesh();
  mesh.faces()[4].setMatID(3);  // 3 mod 3 = 0: sub-material 1
  mesh.faces()[5].setMatID(3);
  // Sub-material 2 reads channel 3 through the right half of a two-texel texture.
  t.Texture(1)->SetMapChannel(3);
  t.Texture(1)->SetBitmap(MakeImage(2, 1, {ThreeMaterials::kGreen, ThreeMaterials::kBlue}));
  t.Texture(1)->SetCrop(0.5f, 0, 0.5f, 1);
  t.scene.Pick(t.node);
  EXPECT_EQ(t.Middle(0), Opaque(ThreeMaterials::kRed));
  EXPECT_EQ(t.Middle(1), Opaque(ThreeMaterials::kBlue));
  EXPECT_EQ(t.Middle(2), Opaque(ThreeMaterials::kRed));
}

// The search's messages per slot: a missing channel is said once for its slot and only that
// slot's faces stay unfilled; a texture without explicit UVW mapping ends the render.
TEST(SubMaterialsByMaterialId, MessagesPerSlot) {
  {
    ThreeMaterials t;
    t.scene.extras.settings.subMaterialsByMatId = 1;
    t.Texture(0)->SetMapChannel(5);
    t.Texture(2)->SetMapChannel(7);
    t.scene.Pick(t.node);
    const auto& boxes = standalone::Host().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Map Channel Warning!");
    EXPECT_EQ(boxes[0].text, "There are no faces with map channel 5.\nIgnoring texture map id 1.\n");
    EXPECT_EQ(boxes[1].text, "There are no faces with map channel 7.\nIgnoring texture map id 3.\n");
    EXPECT_EQ(t.Middle(0), kBackground);
    EXPECT_EQ(t.Middle(1), Opaque(ThreeMaterials::kBlue));
    EXPECT_EQ(t.Middle(2), kBackground);
    EXPECT_EQ(t.scene.u.textureSourceCount, 1);
  }
  {
    ThreeMaterials t;
    t.scene.extras.settings.subMaterialsByMatId = 1;
    t.Texture(2)->SetUVWSource(1);
    t.scene.Shown();
    t.scene.Pick(t.node);
    const auto& boxes = standalone::Host().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Map Error!");
    EXPECT_EQ(boxes[0].text, "UVW mapping must be set to explicit, aborting..");
    EXPECT_EQ(t.Middle(0), kBackground);  // nothing baked: the render ended
    EXPECT_EQ(t.scene.Image()->refreshCount(), 0);
  }
  {
    // No usable slot: the layout is drawn without texture triangles, as the search would.
    ThreeMaterials t;
    t.scene.extras.settings.subMaterialsByMatId = 1;
    t.material->slots = {nullptr, MakeStd(nullptr)};
    t.scene.Pick(t.node);
    EXPECT_EQ(t.scene.u.textureSourceCount, 0);
    EXPECT_TRUE(standalone::Host().messageBoxes.empty());
    EXPECT_EQ(t.scene.Image()->At(3, 1), kOpenEdge);  // the top side of quad 0
  }
}

// Clip mode: an edge that runs past the right border is cut there instead of re-entering on
// the left. Edge (0.75, 0.5) to (1.25, 0.5) in a 16 x 9 image: columns 12 to 20 on row 4.
TEST(ClipLines, WireframeClipsInsteadOfWrapping) {
  for (bool clip : {false, true}) {
    const std::vector<Point3> uv = {{0.75f, 0.5f, 0}, {1.25f, 0.5f, 0}, {1.0f, 0.5f, 0}};
    Mesh mesh = MakeMesh(uv, {{0, 1, 2}});
    mesh.faces()[0].flags = EDGE_A;
    SetChannel(mesh, 1, uv, {{0, 1, 2}});
    ExtrasScene scene(16, 9);
    scene.Check(kMarkOpenEdges, false);
    scene.extras.settings.clipLines = clip ? 1 : 0;
    scene.Pick(scene.AddNode(mesh));
    const std::string row = Picture(scene.Image())[4];
    EXPECT_EQ(row, clip ? "............WWWW" : "WWWWW.......WWWW") << (clip ? "clip" : "wrap");
  }
}

// One square island of two faces, u and v from 0.25 to 0.5, baked from a one-colour texture
// into a 16 x 16 image: x from 4 to 8 (column 8 is the right edge, left out), rows 8 to 11.
struct Island {
  static constexpr BMM_Color_64 kTexel{0x1200, 0x3400, 0x5600, 0};
  explicit Island(int padding) : scene(16, 16) {
    const std::vector<Point3> uv = {{0.25f, 0.25f, 0}, {0.5f, 0.25f, 0}, {0.5f, 0.5f, 0}, {0.25f, 0.5f, 0}};
    Mesh mesh = MakeMesh(uv, {{0, 1, 2}, {0, 2, 3}});
    SetChannel(mesh, 1, uv, {{0, 1, 2}, {0, 2, 3}});
    node = scene.AddNode(mesh);
    node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(1, 1, {kTexel}))));
    scene.u.settings.textureMapTriangles = 1;
    scene.extras.settings.padding = padding;
  }
  ExtrasScene scene;
  SceneNode* node;
};

TEST(Padding, BakedIslandSpreadsIntoItsSurroundings) {
  Island plain(0);
  plain.scene.Pick(plain.node);
  const BMM_Color_64 baked{Island::kTexel.r, Island::kTexel.g, Island::kTexel.b, 0xFFFF};
  ASSERT_EQ(plain.scene.Image()->At(4, 8), baked);
  ASSERT_EQ(plain.scene.Image()->At(7, 11), baked);
  ASSERT_EQ(plain.scene.Image()->At(8, 8), kBackground);

  Island padded(2);
  padded.scene.Pick(padded.node);
  MemoryBitmap* image = padded.scene.Image();
  struct Case {
    int x, y;
    bool padded;
  };
  const Case cases[] = {
      {8, 8, true},   {9, 11, true},  {10, 11, false},  // right of the island: 1, 2, 3 pixels
      {4, 6, true},   {4, 5, false},                    // above it: 2, 3 pixels
      {8, 12, true},  {9, 12, false},                   // diagonally: sqrt 2, sqrt 5
      {0, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(image->At(c.x, c.y), c.padded ? baked : kBackground) << c.x << ", " << c.y;

}

// The smallest padding: one pixel beside each edge of the island, none on the diagonal.
//
//   row 7   . P P P P .        P padded, B baked (x 4..7, rows 8..11)
//   row 8   P B B B B P
TEST(Padding, ARadiusOfOnePadsOnlyTheTouchingPixels) {
  Island padded(1);
  padded.scene.Pick(padded.node);
  MemoryBitmap* image = padded.scene.Image();
  const BMM_Color_64 baked{Island::kTexel.r, Island::kTexel.g, Island::kTexel.b, 0xFFFF};
  struct Case {
    int x, y;
    bool padded;
  };
  const Case cases[] = {
      {8, 8, true},  {9, 8, false},  // right: 1, 2 pixels
      {3, 11, true}, {2, 11, false},  // left
      {4, 7, true},  {7, 12, true},  {7, 13, false},  // above and below
      {8, 7, false}, {3, 12, false},  // diagonally: sqrt 2
  };
  for (const Case& c : cases) EXPECT_EQ(image->At(c.x, c.y), c.padded ? baked : kBackground) << c.x << ", " << c.y;
}

// An image as wide as a host bitmap can be still records its baked pixels and is padded;
// the island sits in the middle of the row, so its right-hand neighbour is found by search.
TEST(Padding, AnImageOfTheLargestWidthIsPadded) {
  static constexpr int kWidth = 65535, kHeight = 8;
  auto render = [](int padding) {
    ExtrasScene scene(kWidth, kHeight);
    const std::vector<Point3> uv = {{0.25f, 0.25f, 0}, {0.5f, 0.25f, 0}, {0.5f, 0.75f, 0}, {0.25f, 0.75f, 0}};
    Mesh mesh = MakeMesh(uv, {{0, 1, 2}, {0, 2, 3}});
    SetChannel(mesh, 1, uv, {{0, 1, 2}, {0, 2, 3}});
    SceneNode* node = scene.AddNode(mesh);
    node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(1, 1, {Island::kTexel}))));
    scene.u.settings.textureMapTriangles = 1;
    scene.extras.settings.padding = padding;
    scene.Pick(node);
    EXPECT_TRUE(standalone::Host().messageBoxes.empty()) << standalone::Host().messageBoxes[0].text;
    MemoryBitmap* image = scene.Image();
    EXPECT_EQ(image->Width(), kWidth);
    return std::vector<BMM_Color_64>(image->pixels() + 4 * kWidth, image->pixels() + 5 * kWidth);  // row 4
  };
  const std::vector<BMM_Color_64> plain = render(0), padded = render(1);
  int last = kWidth - 1;
  while (last > 0 && plain[static_cast<std::size_t>(last)] == kBackground) --last;
  ASSERT_GT(last, kWidth / 4);
  ASSERT_LT(last, kWidth - 2);
  EXPECT_EQ(padded[static_cast<std::size_t>(last) + 1], plain[static_cast<std::size_t>(last)]);
  EXPECT_EQ(padded[static_cast<std::size_t>(last) + 2], kBackground);
}

// The wireframe is drawn after the padding; without a bake nothing is padded.
TEST(Padding, UnderTheWireframeAndOnlyAfterABake) {
  {
    Island overlay(2);
    overlay.scene.Check(kOverlayWireframe, true);
    overlay.scene.Pick(overlay.node);
    EXPECT_EQ(overlay.scene.Image()->At(4, 11), kOpenEdge);
    EXPECT_EQ(overlay.scene.Image()->At(3, 10).r, Island::kTexel.r);  // padded, beside the line
  }
  std::vector<std::string> pictures[2];
  for (int padding : {0, 2}) {
    Island wireframe(padding);  // one scene at a time: each makes its core the current one
    wireframe.scene.u.settings.textureMapTriangles = 0;
    wireframe.scene.Pick(wireframe.node);
    pictures[padding / 2] = Picture(wireframe.scene.Image());
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

// With spline blending the merges decide every pixel; the transparent background gives the
// pixels no face covered the background and alpha 0 again, and leaves the faces as merged.
TEST(TransparentBackground, AfterTheSplineMerge) {
  auto render = [](bool transparent) {
    Island island(0);
    ExtrasScene& scene = island.scene;
    scene.u.settings.splineBlending = 1;
    scene.extras.settings.transparentBackground = transparent ? 1 : 0;
    scene.u.backgroundSwatch->SetColor(0x0000FF, FALSE);  // red background, so it can be told
    auto multi = std::make_shared<standalone::MultiMaterial>();
    multi->slots.resize(3);
    multi->slots[1] = MakeStd(MakeTexture(1, MakeImage(1, 1, {{0xF000, 0, 0, 0}})));
    multi->slots[2] = MakeStd(MakeTexture(1, MakeImage(1, 1, {{0, 0xF000, 0, 0}})));
    island.node->SetMaterial(multi);
    scene.Pick(island.node);
    MemoryBitmap* image = scene.Image();
    return std::vector<BMM_Color_64>(image->pixels(), image->pixels() + 16 * 16);
  };
  const std::vector<BMM_Color_64> merged = render(false), cleared = render(true);
  const BMM_Color_64 background{0xFF00, 0, 0, 0};
  int outside = 0, changedOutside = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const auto i = static_cast<std::size_t>(y * 16 + x);
      const bool face = x >= 4 && x < 8 && y >= 8 && y < 12;
      if (face) {
        EXPECT_EQ(cleared[i], merged[i]) << x << ", " << y;
        continue;
      }
      ++outside;
      changedOutside += merged[i] != background;
      EXPECT_EQ(cleared[i], background) << x << ", " << y;
    }
  EXPECT_GT(changedOutside, outside / 2);  // the merge alone leaves no background
}

// The face fill, before the wireframe: in "check" a flipped face red, two overlapping faces
// orange, a face reaching past u = 1 blue, the rest grey; by material ID the palette; the
// wireframe's material filter applies.
//
//   v                                   0: good       (0.05..0.25)
//   |  [0]  [1]  [2][3]  [4]           1: flipped    (0.3..0.5)
//   +-------------------------- u      2, 3: overlapping (0.55..0.75, 0.6..0.8)
//                                       4: outside    (0.85..1.05)
struct FillFixture {
  FillFixture() : scene(64, 16) {
    std::vector<Point3> uv;
    std::vector<Tri> faces;
    auto add = [&](float u0, bool flipped) {
      const auto i = static_cast<DWORD>(uv.size());
      uv.insert(uv.end(), {{u0, 0.1f, 0}, {u0 + 0.2f, 0.1f, 0}, {u0, 0.9f, 0}});
      faces.push_back(flipped ? Tri{i, i + 2, i + 1} : Tri{i, i + 1, i + 2});
    };
    add(0.05f, false);
    add(0.3f, true);
    add(0.55f, false);
    add(0.6f, false);
    add(0.85f, false);
    Mesh mesh = MakeMesh(uv, faces);
    SetChannel(mesh, 1, uv, faces);
    for (int f = 0; f < 5; ++f) mesh.faces()[f].setMatID(static_cast<WORD>(f));
    node = scene.AddNode(mesh);
    scene.Check(kMarkOpenEdges, false);
    scene.extras.settings.fillOpacity = 100;
  }
  // A pixel well inside face f (row 9 of 16, a few columns right of its left side).
  BMM_Color_64 Inside(int f) {
    const float u0[] = {0.05f, 0.3f, 0.55f, 0.6f, 0.85f};
    const int x = static_cast<int>(64 * u0[f]) + (f == 2 ? 1 : f == 3 ? 2 : 3);  // beside the lines
    return scene.Image()->At(x, 9);
  }
  ExtrasScene scene;
  SceneNode* node;
};

BMM_Color_64 Filled(FillColour c) { return {c.r, c.g, c.b, 0xFFFF}; }

TEST(FaceFill, CheckAndMaterialModesUnderTheWireframe) {
  {
    FillFixture t;
    t.scene.extras.settings.fill = FaceFillMode::Check;
    t.scene.Pick(t.node);
    EXPECT_EQ(t.Inside(0), Filled(kCheckGood));
    EXPECT_EQ(t.Inside(1), Filled(kCheckFlipped));
    EXPECT_EQ(t.Inside(2), Filled(kCheckOverlapping));
    EXPECT_EQ(t.Inside(3), Filled(kCheckOverlapping));
    EXPECT_EQ(t.Inside(4), Filled(kCheckOutside));
    EXPECT_EQ(t.scene.Image()->At(3, 1), kBackground);
    EXPECT_EQ(t.scene.Image()->At(3, 14), kLine);  // the wireframe goes over the fill
  }
  {
    FillFixture t;
    t.scene.extras.settings.fill = FaceFillMode::Material;
    t.scene.Check(kUseMatId, true);
    t.scene.SetMatId(4);  // faces of material ID 3 only
    t.scene.Pick(t.node);
    for (int f = 0; f < 5; ++f)
      EXPECT_EQ(t.Inside(f), f == 3 ? Filled(FillPaletteColour(3)) : kBackground) << f;
  }
  {
    // Islands: no two faces share a map vertex here, so each is an island of its own colour.
    FillFixture t;
    t.scene.extras.settings.fill = FaceFillMode::Island;
    t.scene.Pick(t.node);
    std::set<std::array<WORD, 3>> colours;
    for (int f : {0, 1, 4}) colours.insert({t.Inside(f).r, t.Inside(f).g, t.Inside(f).b});
    EXPECT_EQ(colours.size(), 3u);
    t.scene.extras.settings.fillOpacity = 0;  // fills nothing
    t.scene.u.RenderLayout();
    EXPECT_EQ(t.Inside(0), kBackground);
  }
}

// Strokes of a width: the wireframe's edges (wrap mode) and the ticks (clip mode) come out as
// the stroke pass draws them over the background.
TEST(Strokes, WidthAndAntialiasingReachTheWireframeAndTheTicks) {
  const std::vector<Point3> uv = {{0.2f, 0.2f, 0}, {0.9f, 0.3f, 0}, {0.3f, 0.8f, 0}};
  for (bool antialias : {false, true}) {
    Mesh mesh = MakeMesh(uv, {{0, 1, 2}});
    SetChannel(mesh, 1, uv, {{0, 1, 2}});
    mesh.vertSel().Set(1);
    ExtrasScene scene(32, 32);
    scene.Check(kUseTickMarks, true);
    scene.extras.settings.lineWidth = 3;
    scene.extras.settings.antialias = antialias ? 1 : 0;
    scene.Pick(scene.AddNode(mesh));

    MemoryBitmap* expected = MemoryBitmap::Create(32, 32);
    expected->Fill(0, 0, 0, 0);
    StrokeStyle wireframe{3, antialias, true}, tick{3, antialias, false};
    auto at = [](const Point3& p) { return std::pair{static_cast<int>(32 * p.x), 31 - static_cast<int>(31 * p.y)}; };
    // The edge table's order: from each map vertex to its higher neighbours.
    const std::pair<int, int> edges[] = {{0, 1}, {0, 2}, {1, 2}};
    for (auto [a, b] : edges)
      DrawStroke(expected, at(uv[a]).first, at(uv[a]).second, at(uv[b]).first, at(uv[b]).second, 0, 0xFF00, 0, wireframe);
    const auto [x, y] = at(uv[1]);
    DrawStroke(expected, x - 4, y - 4, x + 4, y + 4, 0xFF00, 0, 0, tick);
    DrawStroke(expected, x + 4, y - 4, x - 4, y + 4, 0xFF00, 0, 0, tick);
    EXPECT_TRUE(std::equal(expected->pixels(), expected->pixels() + 32 * 32, scene.Image()->pixels()))
        << (antialias ? "anti-aliased" : "plain");
    expected->DeleteThis();
  }
}

}  // namespace
}  // namespace layout_test
