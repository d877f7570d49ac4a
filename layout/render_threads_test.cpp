// The bake pass and the wireframe on several threads: for 1, 2, 3, 7 and 64 threads
// (MAPLOOM_THREADS) the render gives the same image, bit for bit, over a mesh whose faces
// overlap each other every way, are wound both ways, leave the unit square (wrap mode) and
// carry several material IDs; with one texture, with six projections, with the spline
// merges, mirrored faces, faces aligned to texels and clip mode; with the layout's depths
// (perspective spans); and over a grid numbered row after row, whose runs of lines most
// bands pass over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "extras/extras_test_scene.h"
#include "tests/thread_count.h"

namespace layout_test {
namespace {

using maploom_test::ThreadCount;

constexpr int kThreadCounts[] = {1, 2, 3, 7, 64};
constexpr int kWidth = 67, kHeight = 45;

// 700 faces over 300 vertices in random directions (so every projection wins some), the
// layout on channel 1 spread over [-0.3, 1.3] (faces overlap, cross the borders, and about
// half are wound clockwise), material IDs 0 to 2; some faces tall enough to cross every band.
// With depth, the layout's w runs from 0.3 to 3 (perspective-corrected faces) instead of 0.
Mesh Tangle(bool depth = false) {
  std::mt19937 random(5);
  std::mt19937 depthRandom(9);
  std::uniform_real_distribution<float> position(-1, 1), uv(-0.3f, 1.3f), w(0.3f, 3.0f);
  std::vector<Point3> verts, layout;
  for (int i = 0; i < 300; ++i) {
    verts.push_back({position(random), position(random), position(random)});
    layout.push_back({uv(random), uv(random), depth ? w(depthRandom) : 0.0f});
  }
  std::vector<Tri> faces;
  std::uniform_int_distribution<DWORD> vert(0, 299);
  for (int f = 0; f < 700; ++f) {
    const DWORD a = vert(random);
    faces.push_back({a, (a + 1 + vert(random) % 7) % 300, (a + 2 + vert(random) % 11) % 300});
  }
  Mesh mesh = MakeMesh(verts, faces);
  for (int f = 0; f < mesh.getNumFaces(); ++f) mesh.faces()[f].setMatID(static_cast<WORD>(f % 3));
  SetChannel(mesh, 1, layout, faces);
  mesh.buildNormals();
  return mesh;
}

// A 41 x 31 grid of quads (two faces each) whose vertices are numbered row after row, as
// model files mostly number them: each run of slots the wireframe lists together lies in a
// few rows of the image, so most bands pass most runs over. The layout reaches a little past
// the unit square, so the rows along the top and bottom wrap to the other side.
Mesh RowOrderedGrid() {
  constexpr int kColumns = 41, kRows = 31;
  std::vector<Point3> verts, layout;
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) {
      verts.push_back({static_cast<float>(c), static_cast<float>(r), static_cast<float>((c * r) % 5)});
      layout.push_back({-0.02f + 1.04f * c / kColumns, -0.03f + 1.06f * r / kRows, 0});
    }
  std::vector<Tri> faces;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const DWORD a = static_cast<DWORD>(r * (kColumns + 1) + c), b = a + 1, d = a + kColumns + 1, e = d + 1;
      faces.push_back({a, b, e});
      faces.push_back({a, e, d});
    }
  Mesh mesh = MakeMesh(verts, faces);
  for (int f = 0; f < mesh.getNumFaces(); ++f) mesh.faces()[f].setMatID(static_cast<WORD>(f % 3));
  SetChannel(mesh, 1, layout, faces);
  mesh.buildNormals();
  return mesh;
}

MemoryBitmap* Texels(int shade) {
  std::vector<BMM_Color_64> texels;
  for (int i = 0; i < 9 * 7; ++i)
    texels.push_back(
        {static_cast<WORD>(shade + i * 131), static_cast<WORD>(i * 977), static_cast<WORD>(shade), 0});
  return MakeImage(9, 7, texels);
}

std::shared_ptr<standalone::Material> Projections() {
  auto multi = std::make_shared<standalone::MultiMaterial>();
  multi->slots.push_back(nullptr);
  for (int n = 2; n <= 7; ++n) multi->slots.push_back(MakeStd(MakeTexture(1, Texels(n * 0x1800))));
  return multi;
}

std::shared_ptr<standalone::Material> SubMaterials() {
  auto multi = std::make_shared<standalone::MultiMaterial>();
  for (int n = 1; n <= 3; ++n) multi->slots.push_back(MakeStd(MakeTexture(1, Texels(n * 0x3000))));
  return multi;
}

struct RenderCase {
  const char* name;
  bool texture = false;
  bool sixProjections = false;
  bool blend = false;
  bool overlay = false;
  bool mirrored = false;
  bool clip = false;
  bool matIdFilter = false;
  bool coverage = false;      // padding and transparent background, from the bake's coverage
  bool byMaterialId = false;  // three sub-materials, one per material ID
  bool grid = false;          // the row-ordered grid instead of the tangle
  bool repeat = false;        // the wireframe in repeat mode
  bool allEdges = true;       // hidden edges drawn too
  bool openEdges = true;      // open edges in their own colour
  bool ticks = false;         // tick marks at every third vertex
  bool depth = false;         // the tangle's layout with depths: perspective spans
  bool alignTexels = false;   // faces placed at pixel and texel centres
};

std::vector<BMM_Color_64> Render(const RenderCase& s, int threads) {
  const ThreadCount count(threads);
  ExtrasScene scene(kWidth, kHeight);
  scene.u.settings.textureMapTriangles = s.texture ? 1 : 0;
  scene.u.settings.splineBlending = s.blend ? 1 : 0;
  scene.extras.settings.bakeMirrored = s.mirrored ? 1 : 0;
  scene.extras.settings.clipLines = s.clip ? 1 : 0;
  scene.extras.settings.padding = s.coverage ? 2 : 0;
  scene.extras.settings.transparentBackground = s.coverage ? 1 : 0;
  scene.extras.settings.alignTexels = s.alignTexels ? 1 : 0;
  scene.Check(kOverlayWireframe, s.overlay);
  scene.extras.settings.repeatLines = s.repeat ? 1 : 0;
  scene.Check(kDrawAllEdges, s.allEdges);
  scene.Check(kMarkOpenEdges, s.openEdges);
  scene.Check(kUseTickMarks, s.ticks);
  scene.Check(kUseMatId, s.matIdFilter);
  scene.SetMatId(2);
  Mesh mesh = s.grid ? RowOrderedGrid() : Tangle(s.depth);
  if (s.ticks)
    for (int v = 0; v < mesh.getNumVerts(); v += 3) mesh.vertSel().Set(v);
  SceneNode* node = scene.AddNode(std::move(mesh));
  scene.extras.settings.subMaterialsByMatId = s.byMaterialId ? 1 : 0;
  if (s.byMaterialId)
    node->SetMaterial(SubMaterials());
  else if (s.sixProjections)
    node->SetMaterial(Projections());
  else
    node->SetMaterial(MakeStd(MakeTexture(1, Texels(0x4000))));
  scene.Pick(node);
  MemoryBitmap* image = scene.Image();
  return {image->pixels(), image->pixels() + kWidth * kHeight};
}

// The first pixel (x, y) where two images differ, for a readable failure; "none" when equal.
std::string FirstDifference(const std::vector<BMM_Color_64>& a, const std::vector<BMM_Color_64>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (!(a[i] == b[i]))
      return (std::ostringstream() << "(" << i % kWidth << ", " << i / kWidth << ")").str();
  return a.size() == b.size() ? "none" : "sizes";
}

TEST(RenderThreads, EveryThreadCountDrawsTheSameImage) {
  const RenderCase setups[] = {
      {"wireframe, wrap mode", false, false, false, false, false, false, false},
      {"wireframe, clip mode, material filter", false, false, false, false, false, true, true},
      {"one texture with the wireframe over it", true, false, false, true, false, false, false},
      {"one texture, mirrored faces", true, false, false, false, true, false, false},
      {"six projections", true, true, false, false, false, false, false},
      {"six projections merged by the spline, mirrored faces", true, true, true, true, true, false, false},
      {"one texture, coverage for padding and transparent background", true, false, false, false, true, false,
       false, true},
      {"six projections merged, with coverage", true, true, true, false, false, false, false, true},
      {"sub-materials by material ID, mirrored faces", true, false, false, false, true, false, false, false,
       true},
      {"sub-materials by material ID, with coverage", true, false, false, true, false, false, false, true,
       true},
      {"row-ordered grid, wireframe, wrap mode", false, false, false, false, false, false, false, false,
       false, true},
      {"row-ordered grid, one texture with the wireframe over it", true, false, false, true, false, false,
       false, false, false, true},
      {.name = "wireframe, repeat mode, ticks", .repeat = true, .ticks = true},
      {.name = "row-ordered grid, repeat mode, material filter",
       .matIdFilter = true,
       .grid = true,
       .repeat = true},
      {.name = "visible edges only, open edges in the line colour", .allEdges = false, .openEdges = false},
      {.name = "row-ordered grid, clip mode, visible edges, ticks",
       .clip = true,
       .grid = true,
       .allEdges = false,
       .ticks = true},
      {.name = "layout with depths, one texture, mirrored faces", .texture = true, .mirrored = true, .depth = true},
      {.name = "layout with depths, six projections merged, with coverage", .texture = true,
       .sixProjections = true, .blend = true, .coverage = true, .depth = true},
      {.name = "faces aligned to texels, mirrored, with coverage", .texture = true, .mirrored = true,
       .coverage = true, .alignTexels = true},
      {.name = "row-ordered grid aligned to texels, six projections", .texture = true, .sixProjections = true,
       .grid = true, .alignTexels = true},
  };
  for (const RenderCase& s : setups) {
    SCOPED_TRACE(s.name);
    const std::vector<BMM_Color_64> one = Render(s, 1);
    ASSERT_NE(one, std::vector<BMM_Color_64>(one.size(), kBackground)) << "the fixture draws nothing";
    for (int threads : kThreadCounts)
      ASSERT_EQ(FirstDifference(Render(s, threads), one), "none") << threads << " threads";
  }
}

}  // namespace
}  // namespace layout_test
