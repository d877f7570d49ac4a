// The bake pass: corner placement, the choice of the best projection source, the per-pass
// images of spline blending with their failures, and faces that refer outside their channels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "layout/bake_vertices.h"
#include <gtest/gtest.h>

#include "layout/test_scene.h"
#include "spline/spline_blend.h"
#include "spline/spline_memory.h"

namespace layout_test {
namespace {

TEST(PlaceBakeFace, PositionsAndTextureCoordinates) {
  struct Case {
    const char* name;
    Point3 layout, texture;
    TextureSource crop;
    float x, y, u, v;
  };
  TextureSource whole;
  TextureSource half;
  half.cropWidth = 0.5f;
  TextureSource rightHalf = half;
  rightHalf.cropU = 0.5f;
  TextureSource wide;
  wide.cropWidth = 2.0f;
  TextureSource lower;
  lower.cropV = 0.25f;
  const Case cases[] = {
      {"inside", {0.25f, 0.5f, 1}, {0.3f, 0.2f, 0}, whole, 160, 240, 0.3f, 0.8f},
      {"top right: W - 1 and H", {1, 1, 1}, {0, 0, 0}, whole, 639, 480, 0, 1},
      {"left of the layout", {-0.1f, 0, 1}, {0, 0, 0}, whole, 0, 0, 0, 1},
      {"right of and above the layout", {1.2f, 1.2f, 1}, {0, 0, 0}, whole, 639, 480, 0, 1},
      {"half width", {0, 0, 1}, {0.3f, 0.2f, 0}, half, 0, 0, 0.15f, 0.8f},
      {"right half", {0, 0, 1}, {0.3f, 0.2f, 0}, rightHalf, 0, 0, 0.65f, 0.8f},
      {"crop wider than the texture", {0, 0, 1}, {0.7f, 0.2f, 0}, wide, 0, 0, 1, 0.8f},
      {"v beyond the top: turned over, limited, then cropped", {0, 0, 1}, {0, 1.5f, 0}, lower, 0, 0, 0, 0.25f},
      {"texture coordinate not a number", {0, 0, 1}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, whole, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    const Point3 layout[3] = {c.layout, c.layout, c.layout};
    const Point3 texture[3] = {c.texture, c.texture, c.texture};
    TexVertex out[3];
    ASSERT_TRUE(PlaceBakeFace(layout, texture, c.crop, 640, 480, out)) << c.name;
    EXPECT_FLOAT_EQ(out[0].x, c.x) << c.name;
    EXPECT_FLOAT_EQ(out[0].y, c.y) << c.name;
    EXPECT_FLOAT_EQ(out[0].u, c.u) << c.name;
    EXPECT_FLOAT_EQ(out[0].v, c.v) << c.name;
  }
}

// The depth of a face: the layout's w where it can serve at all three corners; else the face
// is flat (z = 1), as layouts from ordinary model files (w = 0) are.
TEST(PlaceBakeFace, DepthFromTheLayoutOrFlat) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float w[3];
    float z[3];
  };
  const Case cases[] = {
      {{2, 3, 0.5f}, {2, 3, 0.5f}},
      {{0, 0, 0}, {1, 1, 1}},
      {{2, 0, 2}, {1, 1, 1}},
      {{2, nan, 2}, {1, 1, 1}},
      {{-1, -2, -3}, {-1, -2, -3}},
  };
  for (const Case& c : cases) {
    const Point3 layout[3] = {{0, 0, c.w[0]}, {1, 0, c.w[1]}, {0, 1, c.w[2]}};
    const Point3 texture[3] = {};
    TexVertex out[3];
    ASSERT_TRUE(PlaceBakeFace(layout, texture, TextureSource{}, 8, 8, out));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i].z, c.z[i]) << c.w[0] << " " << c.w[1] << " " << c.w[2];
  }
  const Point3 bad[3] = {{0, 0, 1}, {std::numeric_limits<float>::infinity(), 0, 1}, {0, 1, 1}};
  const Point3 texture[3] = {};
  TexVertex out[3];
  EXPECT_FALSE(PlaceBakeFace(bad, texture, TextureSource{}, 8, 8, out));
}

// A texture of four colours on a layout that fills the image:
//
//   texture        layout, 8 x 8 image, both faces counter-clockwise
//   A B            3 ---- 2
//   C D            | f1 / |     the texture coordinates are the layout's; its w is the
//                  |  / f0|     case's w at every corner
//                  0 ---- 1
const BMM_Color_64 kA{0x1000, 0, 0, 0}, kB{0x2000, 0, 0, 0}, kC{0x3000, 0, 0, 0}, kD{0x4000, 0, 0, 0};

Mesh FullLayout(float w) {
  const std::vector<Point3> uv = {{0, 0, w}, {1, 0, w}, {1, 1, w}, {0, 1, w}};
  Mesh mesh = MakeMesh(uv, {{0, 1, 2}, {0, 2, 3}});
  SetChannel(mesh, 1, uv, {{0, 1, 2}, {0, 2, 3}});
  return mesh;
}

BMM_Color_64 Opaque(BMM_Color_64 c) { return {c.r, c.g, c.b, 0xFFFF}; }

TEST(BakeTextures, FlatAndDeepLayoutsShowTheWholeTextureButColumnWMinus1) {
  for (float w : {0.0f, 2.0f}) {
    LayoutScene scene(8, 8);
    scene.u.settings.textureMapTriangles = 1;
    SceneNode* node = scene.AddNode(FullLayout(w));
    node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(2, 2, {kA, kB, kC, kD}))));
    scene.Pick(node);
    MemoryBitmap* image = scene.Image();
    EXPECT_EQ(image->At(0, 0), Opaque(kA)) << "w " << w;  // the image's top shows the texture's top
    EXPECT_EQ(image->At(6, 0), Opaque(kB)) << "w " << w;
    EXPECT_EQ(image->At(0, 7), Opaque(kC)) << "w " << w;
    EXPECT_EQ(image->At(6, 7), Opaque(kD)) << "w " << w;
    for (int y = 0; y < 8; ++y) EXPECT_EQ(image->At(7, y), kBackground) << "w " << w << ", row " << y;
  }
}

// One face baked into a 4 x 4 image, worked by hand. Layout and texture coordinates are
// (0, 0), (1, 0), (0, 1), with w = 0 (a flat layout). The corners land at x = 4u limited to
// W - 1 = 3 and y = 4v (H = 4 is allowed): (0, 0), (3, 0), (0, 4); the texture's v turns
// over: v = 1, 1, 0. So at pixel (x, y): u = x/3 and v = 1 - y/4, and on the 4 x 4 texture
// column trunc(4x/3 - 0.5) = 0, 0, 2 for x = 0, 1, 2 and row trunc(3.5 - y) = 3 - y.
// The right edge x = 3 - 3y/4 ends the spans before columns 3, 3, 2, 1 of rows y = 0..3;
// image row 3 - y, so the texture's top row shows at the top:
//
//   image   0 1 2 3                texel (column, row) per pixel
//   row 0   a . . .                a = (0, 0)
//   row 1   b b . .                b = (0, 1)
//   row 2   c c C .                c = (0, 2), C = (2, 2)
//   row 3   d d D .                d = (0, 3), D = (2, 3); column W - 1 never textured
TEST(BakeTextures, OneFaceByHand) {
  std::vector<BMM_Color_64> texels;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      texels.push_back({static_cast<WORD>(0x1000 * (c + 1)), static_cast<WORD>(0x100 * (r + 1)), 0, 0});
  auto texel = [](int c, int r) {
    return BMM_Color_64{static_cast<WORD>(0x1000 * (c + 1)), static_cast<WORD>(0x100 * (r + 1)), 0, 0xFFFF};
  };
  const std::vector<Point3> uv = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  Mesh mesh = MakeMesh(uv, {{0, 1, 2}});
  SetChannel(mesh, 1, uv, {{0, 1, 2}});
  LayoutScene scene(4, 4);
  scene.u.settings.textureMapTriangles = 1;
  SceneNode* node = scene.AddNode(mesh);
  node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(4, 4, texels))));
  scene.Pick(node);
  const BMM_Color_64 o = kBackground;
  const BMM_Color_64 expected[4][4] = {{texel(0, 0), o, o, o},
                                       {texel(0, 1), texel(0, 1), o, o},
                                       {texel(0, 2), texel(0, 2), texel(2, 2), o},
                                       {texel(0, 3), texel(0, 3), texel(2, 3), o}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(scene.Image()->At(x, y), expected[y][x]) << x << ", " << y;
}

TEST(BakeTextures, TextureWithoutImageDrawsNothing) {
  LayoutScene scene(8, 8);
  scene.u.settings.textureMapTriangles = 1;
  SceneNode* node = scene.AddNode(FullLayout(0));
  node->SetMaterial(MakeStd(MakeTexture(1, nullptr)));
  scene.Pick(node);
  EXPECT_EQ(scene.u.textureSourceCount, 1);
  EXPECT_EQ(Picture(scene.Image()), std::vector<std::string>(8, "........"));
}

TEST(BakeTextures, OutputWithoutPixelsDrawsNothing) {
  LayoutScene scene(0, 0);
  scene.u.settings.textureMapTriangles = 1;
  scene.Check(kOverlayWireframe, true);
  SceneNode* node = scene.AddNode(FullLayout(0));
  node->SetMaterial(MakeStd(MakeTexture(1, MakeImage(2, 2, {kA, kB, kC, kD}))));
  scene.Pick(node);
  ASSERT_NE(scene.Image(), nullptr);
  EXPECT_EQ(scene.Image()->Width(), 0);
  EXPECT_EQ(GeomObject::LiveMeshCopies(), 0);
}

// Faces for the source choice: face k lies in its own cell of the layout, counter-clockwise,
// and its geometry has the normal of row k. Every source is a one-texel texture whose red
// channel names its sub-material, so a pixel inside face k tells which source won.
//
//   v   +----+----+----+----+----+
//       | 5  | 6  | 7  |    |    |      cell k: corner (0.02 + 0.2 (k mod 5), 0.02 + 0.2 (k div 5)),
//       |\   |\   |\   |    |    |      legs 0.15
//       +----+----+----+----+----+
//       | 0  | 1  | 2  | 3  | 4  |
//       |\   |\   |\   |\   |\   |
//       +----+----+----+----+----+  u
Point3 Cross3(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point3 CellCorner(int k) { return {0.02f + 0.2f * static_cast<float>(k % 5), 0.02f + 0.2f * static_cast<float>(k / 5), 1}; }

Mesh FacesWithNormals(const std::vector<Point3>& normals) {
  std::vector<Point3> verts, uv;
  std::vector<Tri> faces;
  for (std::size_t k = 0; k < normals.size(); ++k) {
    const Point3& n = normals[k];
    const Point3 t = std::fabs(n.x) < 0.9f ? Point3{1, 0, 0} : Point3{0, 1, 0};
    const Point3 a = Cross3(t, n);
    const Point3 b = Cross3(n, a);  // a x b points along n
    verts.insert(verts.end(), {{0, 0, 0}, a, b});
    const Point3 c = CellCorner(static_cast<int>(k));
    uv.insert(uv.end(), {c, {c.x + 0.15f, c.y, 1}, {c.x, c.y + 0.15f, 1}});
    const auto i = static_cast<DWORD>(3 * k);
    faces.push_back({i, i + 1, i + 2});
  }
  Mesh mesh = MakeMesh(verts, faces);
  SetChannel(mesh, 1, uv, faces);
  SetChannel(mesh, 2, {{0.5f, 0.5f, 0}}, std::vector<Tri>(normals.size(), Tri{0, 0, 0}));
  return mesh;
}

constexpr int kCellImage = 100;

// The pixel three pixels inside the right-angle corner of face k.
BMM_Color_64 InsideFace(MemoryBitmap* image, int k) {
  const Point3 c = CellCorner(k);
  const int x = static_cast<int>(std::lround(kCellImage * c.x)) + 3;
  const int y = static_cast<int>(std::lround(kCellImage * c.y)) + 3;
  return image->At(x, kCellImage - 1 - y);
}

BMM_Color_64 SourceColour(int n) { return {static_cast<WORD>(n << 12), 0x0100, 0, 0}; }

// A multi/sub-object material with textured projections for the given sub-materials.
std::shared_ptr<standalone::MultiMaterial> Projections(const std::vector<int>& subs) {
  auto m = std::make_shared<standalone::MultiMaterial>();
  m->slots.resize(7);
  for (int n : subs) m->slots[static_cast<std::size_t>(n - 1)] = MakeStd(MakeTexture(2, MakeImage(1, 1, {SourceColour(n)})));
  return m;
}

int Winner(MemoryBitmap* image, int k) {
  const BMM_Color_64 c = InsideFace(image, k);
  return c.g == 0x0100 && c.a == 0xFFFF ? c.r >> 12 : -1;
}

TEST(BakeTextures, BestSourceForEachFace) {
  const float s = 0.70710677f;
  struct Case {
    const char* name;
    std::vector<int> subs;
    std::vector<Point3> normals;
    std::vector<int> winners;
    bool rotated = false;  // node turned 90 degrees about z: x goes to y
    float scale = 1;       // node scaled evenly: world normals of that length
  };
  const std::vector<Case> cases = {
      {"six projections",
       {2, 3, 4, 5, 6, 7},
       {{0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}},
       {5, 7, 6, 2, 3, 4}},
      {"equal scores keep the first slot", {2, 5}, {{s, 0, s}}, {2}},
      {"a score of -1 never wins; the later equal score neither", {2, 3}, {{0, 1, 0}, {-1, 0, 0}}, {2, 3}},
      {"one source serves every face", {4}, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}}, {4, 4, 4}},
      {"normals in world space", {2, 3, 4, 5, 6, 7}, {{1, 0, 0}, {0, 1, 0}}, {7, 3}, true},
      // Scaled by 3 the world normal (2.4, 0, 1.8) scores -2.4 for sub-material 3 and -1.8
      // for 4: neither lies above the start of -1, so slot 0 stays, not the higher score.
      {"scores below -1 never win, however they compare", {3, 4}, {{0.8f, 0, 0.6f}}, {3}, false, 3},
  };
  for (const Case& c : cases) {
    LayoutScene scene(kCellImage, kCellImage);
    scene.u.settings.textureMapTriangles = 1;
    SceneNode* node = scene.AddNode(FacesWithNormals(c.normals));
    node->SetMaterial(Projections(c.subs));
    Matrix3 transform;
    if (c.rotated) {
      transform.SetRow(0, {0, 1, 0});
      transform.SetRow(1, {-1, 0, 0});
    }
    for (int i = 0; i < 3; ++i) transform.SetRow(i, transform.GetRow(i) * c.scale);
    node->SetTransform(transform);
    scene.Pick(node);
    for (std::size_t k = 0; k < c.normals.size(); ++k)
      EXPECT_EQ(Winner(scene.Image(), static_cast<int>(k)), c.winners[k]) << c.name << ", face " << k;
  }
}

// Faces that refer outside their channels are skipped; face 0 is drawn.
TEST(BakeTextures, FacesReferringOutsideAreSkipped) {
  LayoutScene scene(kCellImage, kCellImage);
  scene.u.settings.textureMapTriangles = 1;
  Mesh mesh = FacesWithNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  mesh.mapFaces(2)[1].t[2] = 1;   // texture channel has one map vertex
  mesh.mapFaces(1)[2].t[0] = 99;  // layout channel has fifteen
  mesh.mapVerts(1)[9].y = std::numeric_limits<float>::quiet_NaN();  // a corner of face 3
  mesh.faces()[4].v[1] = 1000;    // beyond the vertices: its normal is left at zero
  SceneNode* node = scene.AddNode(mesh);
  node->SetMaterial(MakeStd(MakeTexture(2, MakeImage(1, 1, {SourceColour(1)}))));
  scene.Pick(node);
  EXPECT_EQ(Winner(scene.Image(), 0), 1);
  for (int k : {1, 2, 3}) EXPECT_EQ(InsideFace(scene.Image(), k), kBackground) << "face " << k;
  EXPECT_EQ(Winner(scene.Image(), 4), 1);
}

// A bitmap manager that refuses its n-th request.
class RefusingManager final : public BitmapManager {
 public:
  explicit RefusingManager(int refuse) : refuse_(refuse), saved_(TheManager) { TheManager = this; }
  ~RefusingManager() override { TheManager = saved_; }
  Bitmap* Create(BitmapInfo* info) override { return ++calls == refuse_ ? nullptr : saved_->Create(info); }
  BOOL SelectFileOutput(BitmapInfo* info, HWND owner, const char* title, int flag) override {
    return saved_->SelectFileOutput(info, owner, title, flag);
  }
  int calls = 0;

 private:
  int refuse_;
  BitmapManager* saved_;
};

// Three faces, each won by one of three projection sources (sub-materials 2, 3, 4: +X, -X
// and -Z, whose table vector (0, -1, 0) meets the normal's z).
struct BlendScene {
  BlendScene(int width = kCellImage, int height = kCellImage) : scene(width, height) {
    scene.u.settings.textureMapTriangles = 1;
    scene.u.settings.splineBlending = 1;
    scene.Check(kOverlayWireframe, true);
    node = scene.AddNode(FacesWithNormals({{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}}));
    node->SetMaterial(Projections({2, 3, 4}));
    scene.Pick(node);  // edge table and output image
    image = scene.Shown();
    refreshes = image->refreshCount();
    liveImages = MemoryBitmap::LiveCount();
    standalone::ResetHostState();
  }
  LayoutScene scene;
  SceneNode* node;
  MemoryBitmap* image;
  int refreshes, liveImages;
};

TEST(BakeTextures, SplineBlendingMakesOneImagePerExtraSourceAndDeletesThem) {
  BlendScene b;
  RefusingManager manager(0);
  const HCURSOR arrow = standalone::SystemCursor(IDC_ARROW_ID);
  SetCursor(arrow);
  b.scene.u.RenderLayout();
  EXPECT_EQ(manager.calls, 2);
  EXPECT_EQ(MemoryBitmap::LiveCount(), b.liveImages);
  EXPECT_EQ(b.image->refreshCount(), b.refreshes + 1);
  EXPECT_EQ(standalone::Host().currentCursor, arrow);
  EXPECT_TRUE(standalone::Host().messageBoxes.empty());
}

// The merges of one bake share the spline's working buffers: two merges allocate what one
// blend does, and nothing is held once the render is over.
TEST(BakeTextures, MergesShareTheSplineBuffers) {
  BlendScene b;
  auto probe = MemoryBitmap::Create(kCellImage, kCellImage), mask = MemoryBitmap::Create(kCellImage, kCellImage);
  long before = SplineAllocationCount();
  ASSERT_EQ(SplineBlend(probe, mask), 1);
  const long oneBlend = SplineAllocationCount() - before;
  probe->DeleteThis();
  mask->DeleteThis();
  const std::size_t held = SplineBytesInUse();
  before = SplineAllocationCount();
  b.scene.u.RenderLayout();
  EXPECT_EQ(SplineAllocationCount() - before, oneBlend);
  EXPECT_EQ(SplineBytesInUse(), held);
  EXPECT_TRUE(standalone::Host().messageBoxes.empty());
}

TEST(BakeTextures, SplineBlendingWithOneSourceDrawsEveryFaceOpaque) {
  LayoutScene scene(kCellImage, kCellImage);
  scene.u.settings.textureMapTriangles = 1;
  scene.u.settings.splineBlending = 1;
  SceneNode* node = scene.AddNode(FacesWithNormals({{1, 0, 0}, {-1, 0, 0}}));
  node->SetMaterial(Projections({4}));
  scene.Shown();
  RefusingManager manager(0);
  scene.Pick(node);
  EXPECT_EQ(manager.calls, 0);
  EXPECT_EQ(Winner(scene.Image(), 0), 4);
  EXPECT_EQ(Winner(scene.Image(), 1), 4);
}

// A bitmap manager in front of the host's that keeps the address of every image it makes, and
// can hand them out dirty, as a host may: every pixel an opaque colour instead of zero.
class KeepingManager final : public BitmapManager {
 public:
  explicit KeepingManager(bool dirty = false) : dirty_(dirty), saved_(TheManager) { TheManager = this; }
  ~KeepingManager() override { TheManager = saved_; }
  Bitmap* Create(BitmapInfo* info) override {
    Bitmap* b = saved_->Create(info);
    if (b && dirty_) b->Fill(0x1234, 0x5678, 0x9ABC, 0xFFFF);
    if (b) created.push_back(static_cast<MemoryBitmap*>(b));
    return b;
  }
  BOOL SelectFileOutput(BitmapInfo* info, HWND owner, const char* title, int flag) override {
    return saved_->SelectFileOutput(info, owner, title, flag);
  }
  std::vector<MemoryBitmap*> created;

 private:
  bool dirty_;
  BitmapManager* saved_;
};

struct BitmapDeleter {
  void operator()(MemoryBitmap* b) const { b->DeleteThis(); }
};
using BitmapCopy = std::unique_ptr<MemoryBitmap, BitmapDeleter>;

BitmapCopy CopyOf(MemoryBitmap* image) {
  BitmapCopy copy(MemoryBitmap::Create(image->Width(), image->Height()));
  std::copy_n(image->pixels(), static_cast<std::size_t>(image->Width()) * image->Height(), copy->pixels());
  return copy;
}

// The merge takes a temporary image's alpha as its mask, so whatever a new image holds
// outside the faces would enter the output: the pass clears its images first, and a host
// handing out dirty ones changes nothing.
TEST(BakeTextures, DirtyTemporaryImagesChangeNothing) {
  BlendScene clean;
  clean.scene.u.RenderLayout();
  BlendScene b;
  KeepingManager dirty(true);
  b.scene.u.RenderLayout();
  ASSERT_EQ(dirty.created.size(), 2u);
  for (int y = 0; y < kCellImage; ++y)
    for (int x = 0; x < kCellImage; ++x) ASSERT_EQ(b.image->At(x, y), clean.image->At(x, y)) << x << ", " << y;
}

// The merges run after every pass has drawn, one per extra source in slot order, each under
// the wait cursor. The expected output is made from the images as they stand when the first
// merge begins (the output with pass 0, then the images of passes 1 and 2), merged here in
// slot order: the blends of slots 1 and 2 overlap between their faces, so the other order
// gives another image.
TEST(BakeTextures, MergesRunInSlotOrderUnderTheWaitCursor) {
  BlendScene b;
  b.scene.Check(kOverlayWireframe, false);  // nothing drawn after the merges
  KeepingManager manager;
  const HCURSOR arrow = standalone::SystemCursor(IDC_ARROW_ID);
  const HCURSOR wait = standalone::SystemCursor(IDC_WAIT_ID);
  SetCursor(arrow);
  std::string log;
  std::vector<BitmapCopy> atFirstMerge;
  standalone::Script().onBitmapCreated = [&](int, int) { log += "image "; };
  standalone::Script().onCursorChanged = [&](HCURSOR c) {
    log += c == wait ? "wait " : c == arrow ? "arrow " : "other ";
    if (c != wait || !atFirstMerge.empty()) return;
    atFirstMerge.push_back(CopyOf(b.image));
    for (MemoryBitmap* image : manager.created) atFirstMerge.push_back(CopyOf(image));
  };
  b.scene.u.RenderLayout();
  standalone::Script().onCursorChanged = nullptr;

  EXPECT_EQ(log, "image image wait arrow wait arrow ");
  ASSERT_EQ(atFirstMerge.size(), 3u);
  for (int k : {1, 2}) {  // each extra source wins a face: both masks take part
    int opaque = 0;
    for (int y = 0; y < kCellImage; ++y)
      for (int x = 0; x < kCellImage; ++x)
        opaque += atFirstMerge[static_cast<std::size_t>(k)]->At(x, y).a == 0xFFFF;
    ASSERT_GT(opaque, 0) << "image " << k;
  }
  ASSERT_EQ(SplineBlend(atFirstMerge[0].get(), atFirstMerge[1].get()), 1);
  ASSERT_EQ(SplineBlend(atFirstMerge[0].get(), atFirstMerge[2].get()), 1);
  for (int y = 0; y < kCellImage; ++y)
    for (int x = 0; x < kCellImage; ++x)
      ASSERT_EQ(b.image->At(x, y), atFirstMerge[0]->At(x, y)) << x << ", " << y;
}

// A temporary image that cannot be had ends the render: the output keeps pass 0 (every face
// with slot 0's texture, opaque where slot 0 wins), without wireframe; nothing is left alive.
TEST(BakeTextures, TemporaryImageThatCannotBeCreated) {
  for (int refuse : {1, 2}) {
    BlendScene b;
    RefusingManager manager(refuse);
    b.scene.u.RenderLayout();
    EXPECT_EQ(manager.calls, refuse);
    ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u);
    EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Memory Error!");
    EXPECT_EQ(standalone::Host().messageBoxes[0].text, "Unable to create temporary bitmap for splining.\n");
    EXPECT_EQ(MemoryBitmap::LiveCount(), b.liveImages) << "refused request " << refuse;
    EXPECT_EQ(GeomObject::LiveMeshCopies(), 0);
    EXPECT_EQ(b.image->refreshCount(), b.refreshes);
    EXPECT_EQ(InsideFace(b.image, 0), Opaque(SourceColour(2)));
    EXPECT_EQ(InsideFace(b.image, 1), SourceColour(2));  // slot 1 wins here: alpha 0
    int lines = 0;
    for (int y = 0; y < kCellImage; ++y)
      for (int x = 0; x < kCellImage; ++x) lines += b.image->At(x, y) == kLine || b.image->At(x, y) == kOpenEdge;
    EXPECT_EQ(lines, 0);
  }
}

// A merge that fails (here: an output without pixels) has told the user; the render ends,
// the temporary images are gone and the cursor is back.
TEST(BakeTextures, FailedMergeEndsTheRender) {
  BlendScene b(0, 0);
  const HCURSOR arrow = standalone::SystemCursor(IDC_ARROW_ID);
  SetCursor(arrow);
  b.scene.u.RenderLayout();
  ASSERT_EQ(standalone::Host().messageBoxes.size(), 1u);
  EXPECT_EQ(standalone::Host().messageBoxes[0].caption, "Dimension Error!");
  EXPECT_EQ(MemoryBitmap::LiveCount(), b.liveImages);
  EXPECT_EQ(GeomObject::LiveMeshCopies(), 0);
  EXPECT_EQ(b.image->refreshCount(), b.refreshes);
  EXPECT_EQ(standalone::Host().currentCursor, arrow);
}

}  // namespace
}  // namespace layout_test
