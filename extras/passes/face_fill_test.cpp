// The face fill: its coverage rule (a jittered, mixed-winding grid covers every pixel once),
// the three modes on drawn layouts, "check"'s flipped, overlapping and outside faces against
// an all-pairs search, islands, opacity over a straight-alpha background, and the same image
// for every thread count.
#include "extras/passes/face_fill.h"

#include <gtest/gtest.h>

#include <random>

#include "extras/passes/face_coverage.h"
#include "extras/passes/face_problems.h"
#include "extras/passes/straight_alpha_over.h"
#include "extras/passes/test_images.h"
#include "extras/passes/uv_islands.h"

namespace {

using extras_test::Image;
using extras_test::MakeImage;
using extras_test::MemoryBitmap;

// A layout drawn by hand: map vertices and faces (three map-vertex indices each), with a
// material ID and a keep flag per face.
struct Layout {
  std::vector<Point3> verts;
  std::vector<TVFace> faces;
  std::vector<Face> meshFaces;
  std::vector<std::uint8_t> keep;

  int Vert(float u, float v) {
    verts.push_back({u, v, 0});
    return static_cast<int>(verts.size()) - 1;
  }
  int Tri(int a, int b, int c, WORD matId = 0) {
    TVFace t;
    t.t[0] = static_cast<DWORD>(a), t.t[1] = static_cast<DWORD>(b), t.t[2] = static_cast<DWORD>(c);
    faces.push_back(t);
    Face f;
    f.setMatID(matId);
    meshFaces.push_back(f);
    keep.push_back(1);
    return static_cast<int>(faces.size()) - 1;
  }
  // A counter-clockwise triangle (v up) of its own three vertices.
  int Own(float u0, float v0, float u1, float v1, float u2, float v2, WORD matId = 0) {
    const int a = Vert(u0, v0), b = Vert(u1, v1), c = Vert(u2, v2);
    return Tri(a, b, c, matId);
  }
  FillLayout View() const {
    return {faces.data(),     static_cast<int>(faces.size()),
            verts.data(),     static_cast<int>(verts.size()),
            meshFaces.data(), keep.data()};
  }
  std::vector<std::uint8_t> AllTaken() const { return std::vector<std::uint8_t>(faces.size(), 1); }
};

// ---- Coverage rule ----

TEST(FaceCoverage, DrawnTriangleBothWindings) {
  // Centres strictly inside: i + j + 1 < 4. Those on the hypotenuse (i + j + 1 = 4) belong to
  // the face beyond it, for which it is a left edge.
  const std::vector<std::string> expected = {"###...", "##....", "#.....", "......", "......"};
  for (const bool flip : {false, true}) {
    LayoutPixel c[3] = {{0, 0}, {4, 0}, {0, 4}};
    if (flip) std::swap(c[1], c[2]);
    std::vector<std::string> picture(5, std::string(6, '.'));
    extras::ForEachFaceSpan(c, 6, 5, 0, 5, [&](int row, int first, int end) {
      for (int x = first; x < end; ++x)
        picture[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] = '#';
    });
    EXPECT_EQ(picture, expected) << (flip ? "clockwise" : "counter-clockwise");
  }
}

// A jittered grid over the 48 x 40 rectangle, each cell split along a random diagonal, each
// triangle of random winding: every pixel is filled exactly once, along shared edges, at the
// fans around inner vertices and along the outer border, for rows visited band by band.
TEST(FaceCoverage, JitteredGridFillsEveryPixelOnce) {
  std::mt19937 random(5);
  const int cells = 8, step = 6, width = cells * step, height = 40;
  std::uniform_int_distribution<int> jitter(-2, 2);
  std::bernoulli_distribution coin;
  for (int round = 0; round < 20; ++round) {
    std::vector<LayoutPixel> p((cells + 1) * (cells + 1));
    for (int j = 0; j <= cells; ++j)
      for (int i = 0; i <= cells; ++i) {
        LayoutPixel& q = p[static_cast<std::size_t>(j * (cells + 1) + i)];
        q = {i * step, j * height / cells};
        if (i > 0 && i < cells) q.x += jitter(random);
        if (j > 0 && j < cells) q.y += jitter(random) / 2;
      }
    std::vector<int> count(static_cast<std::size_t>(width * height), 0);
    auto fill = [&](LayoutPixel a, LayoutPixel b, LayoutPixel c) {
      LayoutPixel t[3] = {a, b, c};
      if (coin(random)) std::swap(t[1], t[2]);
      for (int band = 0; band < height; band += 7)
        extras::ForEachFaceSpan(t, width, height, band, band + 7, [&](int row, int first, int end) {
          for (int x = first; x < end; ++x) ++count[static_cast<std::size_t>(row * width + x)];
        });
    };
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i) {
        const auto at = [&](int di, int dj) {
          return p[static_cast<std::size_t>((j + dj) * (cells + 1) + i + di)];
        };
        if (coin(random)) {
          fill(at(0, 0), at(1, 0), at(1, 1));
          fill(at(0, 0), at(1, 1), at(0, 1));
        } else {
          fill(at(0, 0), at(1, 0), at(0, 1));
          fill(at(1, 0), at(1, 1), at(0, 1));
        }
      }
    for (int i = 0; i < width * height; ++i)
      ASSERT_EQ(count[static_cast<std::size_t>(i)], 1) << "round " << round << ", pixel " << i;
  }
}

TEST(FaceCoverage, DegenerateAndFarCornersAreSafe) {
  int spans = 0;
  const LayoutPixel line[3] = {{0, 0}, {3, 3}, {6, 6}};
  extras::ForEachFaceSpan(line, 8, 8, 0, 8, [&](int, int, int) { ++spans; });
  EXPECT_EQ(spans, 0);
  // Corners at the mapping's limit: the spans stay inside the image and cover it.
  const int limit = 1 << 29;
  const LayoutPixel huge[3] = {{-limit, -limit}, {limit, -limit}, {0, limit}};
  int covered = 0;
  extras::ForEachFaceSpan(huge, 8, 8, 0, 8, [&](int row, int first, int end) {
    EXPECT_TRUE(row >= 0 && row < 8 && first >= 0 && end <= 8);
    covered += end - first;
  });
  EXPECT_EQ(covered, 64);
}

// ---- Islands ----

TEST(LayoutIslands, SharedMapVerticesJoinSeamsSeparate) {
  // Face 0 and 1: a quad (shared edge). Face 2: touches the quad at (1, 0) but through a map
  // vertex of its own (a seam). Face 3: a bowtie partner of face 2, one shared vertex. Face 4:
  // not taken. Face 5: alone.
  Layout l;
  const int a = l.Vert(0, 0), b = l.Vert(1, 0), c = l.Vert(1, 1), d = l.Vert(0, 1);
  l.Tri(a, b, c);
  l.Tri(a, c, d);
  const int b2 = l.Vert(1, 0), e = l.Vert(2, 0), f = l.Vert(2, 1);
  l.Tri(b2, e, f);
  const int g = l.Vert(3, -1), h = l.Vert(3, 0);
  l.Tri(e, g, h);
  l.Own(5, 5, 6, 5, 5, 6);
  l.Own(7, 7, 8, 7, 7, 8);
  std::vector<std::uint8_t> taken = l.AllTaken();
  taken[4] = 0;
  std::vector<int> island;
  ASSERT_TRUE(LayoutIslands(l.View(), taken, &island));
  EXPECT_EQ(island, (std::vector<int>{0, 0, 1, 1, -1, 2}));
}

// ---- Problems ----

TEST(FindFaceProblems, DrawnPairs) {
  struct Case {
    const char* name;
    std::vector<std::array<float, 6>> tris;  // u0 v0 u1 v1 u2 v2, each with its own vertices
    std::vector<std::uint8_t> expected;
  };
  const std::uint8_t O = kFaceOverlapping, F = kFaceFlipped, X = kFaceOutside;
  const std::vector<Case> cases = {
      {"a quad: shared edge", {{0, 0, 0.5f, 0, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f, 0, 0.5f}}, {0, 0}},
      {"touching at a corner", {{0, 0, 0.25f, 0, 0, 0.25f}, {0.25f, 0, 0.5f, 0, 0.5f, 0.25f}}, {0, 0}},
      {"collinear edges, opposite sides",
       {{0, 0, 0.5f, 0, 0.25f, 0.25f}, {0.25f, 0, 0.25f, -0.25f, 0.75f, 0}},
       {0, X}},
      {"stacked copies",
       {{0.1f, 0.1f, 0.4f, 0.1f, 0.1f, 0.4f}, {0.1f, 0.1f, 0.4f, 0.1f, 0.1f, 0.4f}},
       {O, O}},
      {"one inside the other", {{0, 0, 0.9f, 0, 0, 0.9f}, {0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.2f}}, {O, O}},
      {"crossing, no corner inside the other",
       {{0.2f, 0.1f, 0.8f, 0.1f, 0.5f, 0.7f}, {0.5f, 0.05f, 0.8f, 0.5f, 0.2f, 0.5f}},
       {O, O}},
      {"flipped and overlapping: both bits",
       {{0, 0, 0, 0.5f, 0.5f, 0}, {0.1f, 0.1f, 0.3f, 0.1f, 0.1f, 0.3f}},
       {F | O, O}},
      {"outside the square", {{0.9f, 0.9f, 1.1f, 0.9f, 0.9f, 1.1f}}, {X}},
      {"zero area lying across a face",
       {{0, 0, 0.5f, 0, 0, 0.5f}, {0, 0.1f, 0.25f, 0.1f, 0.5f, 0.1f}},
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout l;
    for (const auto& t : c.tris) l.Own(t[0], t[1], t[2], t[3], t[4], t[5]);
    std::vector<std::uint8_t> problems;
    ASSERT_TRUE(FindFaceProblems(l.View(), l.AllTaken(), &problems, 1));
    EXPECT_EQ(problems, c.expected);
  }
}

// Every pair by brute force, with the same exact predicate written out once more in doubles
// over the snapped corners (they are small enough here to be exact).
TEST(FindFaceProblems, RandomLayoutsMatchAllPairsForEveryThreadCount) {
  std::mt19937 random(9);
  std::uniform_real_distribution<float> where(-0.1f, 1.1f), size(0.005f, 0.08f);
  for (int round = 0; round < 6; ++round) {
    Layout l;
    const int faces = 400;
    for (int f = 0; f < faces; ++f) {
      const float u = where(random), v = where(random), s = size(random);
      // Shared corners now and then, so that fans and shared edges occur.
      if (f > 0 && random() % 3 == 0) {
        const TVFace& prev = l.faces.back();
        const int a = static_cast<int>(prev.t[1]), b = static_cast<int>(prev.t[2]);
        l.Tri(b, a, l.Vert(u, v));
        continue;
      }
      l.Own(u, v, u + s * ((random() % 5) - 2.0f) / 2, v + s, u + s, v + s * ((random() % 5) - 2.0f) / 2);
    }
    auto snap = [](float x) { return static_cast<double>(std::llround(static_cast<double>(x) * 1048576.0)); };
    struct T {
      double x[3], y[3];
    };
    std::vector<T> tris(static_cast<std::size_t>(faces));
    std::vector<double> area(static_cast<std::size_t>(faces));
    for (int f = 0; f < faces; ++f) {
      T& t = tris[static_cast<std::size_t>(f)];
      for (int k = 0; k < 3; ++k) {
        t.x[k] = snap(l.verts[l.faces[static_cast<std::size_t>(f)].t[k]].x);
        t.y[k] = snap(l.verts[l.faces[static_cast<std::size_t>(f)].t[k]].y);
      }
      area[static_cast<std::size_t>(f)] =
          (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
      if (area[static_cast<std::size_t>(f)] < 0) std::swap(t.x[1], t.x[2]), std::swap(t.y[1], t.y[2]);
    }
    auto separated = [](const T& a, const T& b) {
      for (int e = 0; e < 3; ++e) {
        const int n = (e + 1) % 3;
        bool all = true;
        for (int k = 0; k < 3; ++k)
          all = all && (a.x[n] - a.x[e]) * (b.y[k] - a.y[e]) - (a.y[n] - a.y[e]) * (b.x[k] - a.x[e]) <= 0;
        if (all) return true;
      }
      return false;
    };
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(faces), 0);
    for (int f = 0; f < faces; ++f) {
      if (area[static_cast<std::size_t>(f)] < 0) expected[static_cast<std::size_t>(f)] |= kFaceFlipped;
      for (int k = 0; k < 3; ++k) {
        const Point3& uv = l.verts[l.faces[static_cast<std::size_t>(f)].t[k]];
        if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1)
          expected[static_cast<std::size_t>(f)] |= kFaceOutside;
      }
    }
    int overlaps = 0;
    for (int a = 0; a < faces; ++a)
      for (int b = a + 1; b < faces; ++b) {
        if (area[static_cast<std::size_t>(a)] == 0 || area[static_cast<std::size_t>(b)] == 0) continue;
        const T &ta = tris[static_cast<std::size_t>(a)], &tb = tris[static_cast<std::size_t>(b)];
        if (separated(ta, tb) || separated(tb, ta)) continue;
        expected[static_cast<std::size_t>(a)] |= kFaceOverlapping;
        expected[static_cast<std::size_t>(b)] |= kFaceOverlapping;
        ++overlaps;
      }
    ASSERT_GT(overlaps, 10);  // the fixture does set the trap
    for (const int threads : {1, 2, 3, 7, 64}) {
      std::vector<std::uint8_t> problems;
      ASSERT_TRUE(FindFaceProblems(l.View(), l.AllTaken(), &problems, threads));
      ASSERT_EQ(problems, expected) << "round " << round << ", " << threads << " threads";
    }
  }
}

// ---- The fill ----

constexpr BMM_Color_64 kBelow{0x0000, 0x0000, 0xFFFF, 0x8000};  // half-transparent blue

BMM_Color_64 Composited(FillColour c, std::uint32_t alpha, BMM_Color_64 below = kBelow, int times = 1) {
  for (int i = 0; i < times; ++i) extras::OverPlain(&below, c.r, c.g, c.b, alpha);
  return below;
}

// The pixel at layout (u, v) in a w x h image (the wireframe's placement).
BMM_Color_64 PixelAt(const Image& image, float u, float v) {
  LayoutPixel p;
  EXPECT_TRUE(MapLayoutPixel({u, v, 0}, image->Width(), image->Height(), &p));
  return image->At(p.x, p.y);
}

TEST(FillLayoutFaces, ModesOnDrawnLayouts) {
  // Four separate triangles, each with material ID and island of its own but for the last
  // two, which share a corner: islands 0, 1, 2, 2.
  Layout l;
  l.Own(0.05f, 0.05f, 0.45f, 0.05f, 0.05f, 0.45f, 0);
  l.Own(0.55f, 0.05f, 0.95f, 0.05f, 0.55f, 0.45f, 1);
  const int a = l.Vert(0.05f, 0.55f), b = l.Vert(0.45f, 0.55f), c = l.Vert(0.05f, 0.95f);
  l.Tri(a, b, c, 17);
  l.Tri(b, l.Vert(0.95f, 0.55f), l.Vert(0.95f, 0.95f), 3);
  struct Probe {
    float u, v;
  };
  const Probe inside[4] = {{0.15f, 0.15f}, {0.65f, 0.15f}, {0.15f, 0.65f}, {0.85f, 0.65f}};
  struct Case {
    FaceFillMode mode;
    std::vector<FillColour> colours;
  };
  const std::vector<Case> cases = {
      {FaceFillMode::Material,
       {FillPaletteColour(0), FillPaletteColour(1), FillPaletteColour(1), FillPaletteColour(3)}},
      {FaceFillMode::Island,
       {FillPaletteColour(0), FillPaletteColour(1), FillPaletteColour(2), FillPaletteColour(2)}},
      {FaceFillMode::Check, {kCheckGood, kCheckGood, kCheckGood, kCheckGood}},
  };
  for (const Case& test : cases) {
    Image image = MakeImage(64, 64, kBelow);
    ASSERT_TRUE(FillLayoutFaces(image.get(), l.View(), test.mode, 100, 1));
    for (int f = 0; f < 4; ++f)
      EXPECT_EQ(PixelAt(image, inside[f].u, inside[f].v),
                Composited(test.colours[static_cast<std::size_t>(f)], 0xFFFF))
          << "mode " << static_cast<int>(test.mode) << ", face " << f;
    EXPECT_EQ(PixelAt(image, 0.5f, 0.5f), kBelow);  // between the faces
  }
  // The palette's colours are distinct.
  for (int i = 0; i < kFillPaletteSize; ++i)
    for (int j = i + 1; j < kFillPaletteSize; ++j) EXPECT_FALSE(FillPaletteColour(i) == FillPaletteColour(j));
}

TEST(FillLayoutFaces, CheckColoursAndTheirPrecedence) {
  // Face 0: good. Face 1: flipped. Faces 2 and 3: overlapping. Face 4: outside. Face 5:
  // flipped and overlapping face 6 (red wins over orange). Face 7: overlapping and outside
  // (orange wins over blue, which stays on its outline), with face 8.
  Layout l;
  l.Own(0.05f, 0.05f, 0.25f, 0.05f, 0.05f, 0.25f);
  l.Own(0.35f, 0.05f, 0.35f, 0.25f, 0.55f, 0.05f);
  l.Own(0.05f, 0.35f, 0.45f, 0.35f, 0.05f, 0.75f);
  l.Own(0.10f, 0.40f, 0.50f, 0.40f, 0.10f, 0.80f);
  l.Own(0.85f, 0.05f, 1.05f, 0.05f, 0.85f, 0.25f);
  l.Own(0.60f, 0.35f, 0.60f, 0.75f, 0.80f, 0.35f);
  l.Own(0.62f, 0.37f, 0.70f, 0.37f, 0.62f, 0.45f);
  l.Own(0.80f, 0.80f, 1.10f, 0.80f, 0.80f, 0.98f);
  l.Own(0.82f, 0.82f, 0.95f, 0.82f, 0.82f, 0.95f);
  Image image = MakeImage(100, 100, kBelow);
  ASSERT_TRUE(FillLayoutFaces(image.get(), l.View(), FaceFillMode::Check, 100, 1));
  EXPECT_EQ(PixelAt(image, 0.10f, 0.10f), Composited(kCheckGood, 0xFFFF));
  EXPECT_EQ(PixelAt(image, 0.40f, 0.10f), Composited(kCheckFlipped, 0xFFFF));
  EXPECT_EQ(PixelAt(image, 0.08f, 0.38f), Composited(kCheckOverlapping, 0xFFFF));
  EXPECT_EQ(PixelAt(image, 0.90f, 0.10f), Composited(kCheckOutside, 0xFFFF));
  EXPECT_EQ(PixelAt(image, 0.75f, 0.38f), Composited(kCheckFlipped, 0xFFFF));
  EXPECT_EQ(PixelAt(image, 0.97f, 0.83f), Composited(kCheckOverlapping, 0xFFFF));
  EXPECT_EQ(PixelAt(image, 0.99f, 0.81f), Composited(kCheckOutside, 0xFFFF));  // its outline at the image edge
}

// A face both flipped (or overlapping) and outside keeps "outside" visible: its outline,
// the pixels with a 4-neighbour the face does not fill, in the outside colour, the rest in
// the colour that wins. A face only flipped has no outline. Bands of 32 rows cut through
// the faces, so the outline is right across band borders too.
//
//   0.9 +          face 0: clockwise, reaching u = 1.2 (red, blue outline)
//       |\         face 1: clockwise, inside (red, no outline)
//   0.1 +--------------- 1.2
TEST(FillLayoutFaces, OutsideOutlineOverTheWinningColour) {
  Layout l;
  l.Own(0.1f, 0.1f, 0.1f, 0.9f, 1.2f, 0.1f);
  l.Own(0.02f, 0.92f, 0.02f, 0.98f, 0.3f, 0.92f);
  const int w = 100, h = 100;
  Image image = MakeImage(w, h, kBelow);
  std::vector<std::uint8_t> findings;
  ASSERT_TRUE(FillLayoutFaces(image.get(), l.View(), FaceFillMode::Check, 100, 3, &findings));
  EXPECT_EQ(findings, (std::vector<std::uint8_t>{kFaceFlipped | kFaceOutside | kFaceTaken, kFaceFlipped | kFaceTaken}));
  for (int f = 0; f < 2; ++f) {
    std::vector<std::uint8_t> inFace(w * h, 0);
    LayoutPixel c[3];
    for (int k = 0; k < 3; ++k) MapLayoutPixel(l.verts[l.faces[f].t[k]], w, h, &c[k]);
    extras::ForEachFaceSpan(c, w, h, 0, h, [&](int row, int first, int end) {
      for (int x = first; x < end; ++x) inFace[row * w + x] = 1;
    });
    auto filled = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h && inFace[y * w + x]; };
    int outline = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!inFace[y * w + x]) continue;
        const bool edge = f == 0 && !(filled(x - 1, y) && filled(x + 1, y) && filled(x, y - 1) && filled(x, y + 1));
        outline += edge;
        const BMM_Color_64 expected = Composited(edge ? kCheckOutside : kCheckFlipped, 0xFFFF);
        ASSERT_EQ(image->pixels()[y * w + x], expected) << "face " << f << " at " << x << ", " << y;
      }
    EXPECT_EQ(outline > 150, f == 0) << outline;
  }
}

TEST(FillLayoutFaces, OpacityOverAStraightAlphaBackground) {
  // A quad of two faces (a shared edge) and a third face over part of it.
  Layout l;
  const int a = l.Vert(0.1f, 0.1f), b = l.Vert(0.6f, 0.1f), c = l.Vert(0.6f, 0.6f), d = l.Vert(0.1f, 0.6f);
  l.Tri(a, b, c, 2);
  l.Tri(a, c, d, 2);
  l.Own(0.3f, 0.2f, 0.9f, 0.2f, 0.3f, 0.9f, 2);
  const FillColour colour = FillPaletteColour(2);
  for (const int opacity : {0, 50, 100}) {
    SCOPED_TRACE(testing::Message() << opacity << " %");
    Image image = MakeImage(40, 40, kBelow);
    ASSERT_TRUE(FillLayoutFaces(image.get(), l.View(), FaceFillMode::Material, opacity, 1));
    const std::uint32_t alpha = extras::OpacityAlpha(opacity);
    EXPECT_EQ(PixelAt(image, 0.15f, 0.15f), Composited(colour, alpha));
    EXPECT_EQ(PixelAt(image, 0.35f, 0.25f), Composited(colour, alpha, kBelow, 2));  // under both
    EXPECT_EQ(PixelAt(image, 0.8f, 0.25f), Composited(colour, alpha));
    EXPECT_EQ(PixelAt(image, 0.95f, 0.95f), kBelow);
    // Along the quad's diagonal, below the third face, each pixel is composited once.
    for (int i = 5; i < 11; ++i) {
      const float t = 0.1f + 0.5f * static_cast<float>(i) / 40.0f;
      EXPECT_EQ(PixelAt(image, t, t), Composited(colour, alpha)) << i;
    }
  }
  // opacity 50: 32768 over alpha 0x8000 blue, written out once by hand.
  EXPECT_EQ(Composited({0xFFFF, 0, 0}, extras::OpacityAlpha(50)), (BMM_Color_64{43690, 0, 21845, 49152}));
}

TEST(FillLayoutFaces, KeepFilterAndUntakenFaces) {
  Layout l;
  l.Own(0.1f, 0.1f, 0.4f, 0.1f, 0.1f, 0.4f);
  l.Own(0.6f, 0.1f, 0.9f, 0.1f, 0.6f, 0.4f);
  l.Own(0.1f, 0.6f, 0.4f, 0.6f, 0.1f, std::nanf(""));  // not mapped: skipped
  l.Tri(0, 1, 99);                                     // a corner past the map vertices
  l.keep[1] = 0;
  Image image = MakeImage(20, 20, kBelow);
  ASSERT_TRUE(FillLayoutFaces(image.get(), l.View(), FaceFillMode::Check, 100, 1));
  EXPECT_EQ(PixelAt(image, 0.15f, 0.15f), Composited(kCheckGood, 0xFFFF));
  EXPECT_EQ(PixelAt(image, 0.65f, 0.15f), kBelow);
  EXPECT_EQ(PixelAt(image, 0.15f, 0.65f), kBelow);
  EXPECT_FALSE(FillFaceTaken(l.View(), 3, 20, 20));
  // Off, and no faces, leave the image alone.
  ASSERT_TRUE(FillLayoutFaces(image.get(), l.View(), FaceFillMode::Off, 100, 1));
  FillLayout none;
  ASSERT_TRUE(FillLayoutFaces(image.get(), none, FaceFillMode::Island, 100, 1));
}

// The fill written plainly: face after face in face order, each span read, composited and
// written through the host, every row at once.
void FillOneByOne(MemoryBitmap* image, const FillLayout& layout, const std::vector<FillColour>& colour,
                  std::uint32_t alpha) {
  const int w = image->Width(), h = image->Height();
  for (int f = 0; f < layout.faceCount; ++f) {
    if (!FillFaceTaken(layout, f, w, h)) continue;
    LayoutPixel c[3];
    for (int k = 0; k < 3; ++k) MapLayoutPixel(layout.verts[layout.faces[f].t[k]], w, h, &c[k]);
    extras::ForEachFaceSpan(c, w, h, 0, h, [&](int row, int first, int end) {
      for (int x = first; x < end; ++x) {
        BMM_Color_64 p;
        image->GetPixels(x, row, 1, &p);
        extras::OverPlain(&p, colour[static_cast<std::size_t>(f)].r, colour[static_cast<std::size_t>(f)].g,
                          colour[static_cast<std::size_t>(f)].b, alpha);
        image->PutPixels(x, row, 1, &p);
      }
    });
  }
}

TEST(FillLayoutFaces, SameImageAsThePlainFillForEveryThreadCount) {
  std::mt19937 random(13);
  std::uniform_real_distribution<float> where(-0.05f, 1.05f);
  Layout l;
  for (int f = 0; f < 3000; ++f) {
    const float u = where(random), v = where(random);
    l.Own(u, v, u + 0.03f * where(random), v + 0.02f, u + 0.01f, v - 0.03f * where(random),
          static_cast<WORD>(random() % 40));
  }
  // The material mode against the plain fill: the bands change nothing.
  {
    std::vector<FillColour> colour;
    for (const Face& f : l.meshFaces) colour.push_back(FillPaletteColour(f.getMatID()));
    Image plain = MakeImage(301, 257, kBelow), banded = MakeImage(301, 257, kBelow);
    FillOneByOne(plain.get(), l.View(), colour, extras::OpacityAlpha(37));
    ASSERT_TRUE(FillLayoutFaces(banded.get(), l.View(), FaceFillMode::Material, 37, 3));
    ASSERT_TRUE(std::equal(plain->pixels(), plain->pixels() + 301 * 257, banded->pixels()));
  }
  for (const FaceFillMode mode : {FaceFillMode::Material, FaceFillMode::Island, FaceFillMode::Check}) {
    Image reference = MakeImage(301, 257, kBelow);
    ASSERT_TRUE(FillLayoutFaces(reference.get(), l.View(), mode, 37, 1));
    for (const int threads : {2, 3, 7, 64}) {
      Image image = MakeImage(301, 257, kBelow);
      ASSERT_TRUE(FillLayoutFaces(image.get(), l.View(), mode, 37, threads));
      ASSERT_TRUE(std::equal(image->pixels(), image->pixels() + 301 * 257, reference->pixels()))
          << "mode " << static_cast<int>(mode) << ", " << threads << " threads";
    }
  }
}

}  // namespace
