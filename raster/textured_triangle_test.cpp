// The textured triangle: which pixels it covers (winding, sorting ties, the top-left rule,
// shared edges drawn once), where it samples (perspective-correct, nearest texel, no
// clamping, non-finite coordinates), what it writes (texel colour, caller's alpha) and what
// a refused texel read leaves behind.
#include "raster/textured_triangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "raster/pixel_test_bitmap.h"
#include "standalone/runtime/memory_bitmap.h"

namespace {

using standalone::MemoryBitmap;
using Triangle = std::array<TexVertex, 3>;

// Texel (c, r) of a test texture: red and green name it, its own alpha is never wanted.
BMM_Color_64 TexelColour(int c, int r) {
  return {static_cast<WORD>(0x1000 + c), static_cast<WORD>(0x2000 + r), 0x3000, 0x7777};
}

MemoryBitmap* MakeTexture(int w, int h) {
  MemoryBitmap* t = MemoryBitmap::Create(w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      BMM_Color_64 p = TexelColour(c, r);
      t->PutPixels(c, r, 1, &p);
    }
  return t;
}

// Owns a destination and a texture for one drawing.
struct Canvas {
  Canvas(int w, int h, int texW, int texH) : dest(MemoryBitmap::Create(w, h)), tex(MakeTexture(texW, texH)) {}
  ~Canvas() {
    dest->DeleteThis();
    tex->DeleteThis();
  }
  void Draw(const Triangle& t, int alpha = 0xFFFF) { DrawTexturedTriangle(dest, t.data(), tex, alpha); }

  // The destination, bitmap row 0 first: '.' untouched, 'K' drawn black, otherwise the
  // digit of the texel column drawn.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (int y = 0; y < dest->Height(); ++y) {
      std::string row;
      for (int x = 0; x < dest->Width(); ++x) {
        BMM_Color_64 p = dest->At(x, y);
        if (p == BMM_Color_64{})
          row += '.';
        else if (p.r == 0 && p.g == 0 && p.b == 0)
          row += 'K';
        else
          row += static_cast<char>('0' + (p.r - 0x1000));
      }
      rows.push_back(row);
    }
    return rows;
  }

  MemoryBitmap* dest;
  MemoryBitmap* tex;
};

// A destination that counts the writes to each of its pixels.
class CountingBitmap final : public PixelTestBitmap {
 public:
  CountingBitmap(int w, int h) : w_(w), h_(h), counts(static_cast<std::size_t>(w * h), 0) {}
  int Width() override { return w_; }
  int Height() override { return h_; }
  int GetPixels(int, int, int, BMM_Color_64*) override { return 0; }
  int PutPixels(int x, int y, int count, const BMM_Color_64*) override {
    EXPECT_EQ(count, 1);
    if (x < 0 || y < 0 || x >= w_ || y >= h_) {
      ++outside;
      return 0;
    }
    ++counts[static_cast<std::size_t>(y * w_ + x)];
    return 1;
  }

  // Writes to the pixel of integer coordinates (i, j), y up.
  int At(int i, int j) const { return counts[static_cast<std::size_t>((h_ - 1 - j) * w_ + i)]; }

  int outside = 0;

 private:
  int w_, h_;
  std::vector<int> counts;
};

TexVertex V(float x, float y, float u = 0, float v = 0, float z = 1) { return {x, y, z, u, v}; }

double Winding(const Triangle& t) {
  return (double{t[1].x} - t[0].x) * (double{t[2].y} - t[0].y) -
         (double{t[2].x} - t[0].x) * (double{t[1].y} - t[0].y);
}

struct PictureCase {
  const char* name;
  Triangle triangle;
  std::vector<std::string> expected;  // bitmap row 0 (the top, y = 5) first
};

TEST(DrawTexturedTriangle, CoversTheExpectedPixels) {
  const std::vector<PictureCase> cases = {
      // A = 16: rows y = 0..3 with 4, 3, 2, 1 pixels; y = 0 is the bottom bitmap row.
      {"counter-clockwise",
       {V(0, 0), V(4, 0), V(0, 4)},
       {"......", "......", "0.....", "00....", "000...", "0000.."}},
      {"clockwise is not drawn",
       {V(0, 0), V(0, 4), V(4, 0)},
       {"......", "......", "......", "......", "......", "......"}},
      {"three equal y",
       {V(0, 2), V(5, 2), V(3, 2)},
       {"......", "......", "......", "......", "......", "......"}},
      // Top at y = 0.5 starts on row 1; bottom at y = 3 is not drawn. The right edge is at
      // x = 0.8 on row 1 and 2.4 on row 2.
      {"fractional top, integer bottom",
       {V(0, 0.5f), V(4, 3), V(0, 3)},
       {"......", "......", "......", "000...", "0.....", "......"}},
      // A flat lower side and a flat upper side: the row at y = 1 of the first is drawn,
      // the row at y = 4 of the second is not, nor its single-point row at y = 0.
      {"flat bottom",
       {V(1, 1), V(5, 1), V(3, 5)},
       {"......", "...0..", "..00..", "..000.", ".0000.", "......"}},
      {"flat top", {V(3, 0), V(5, 4), V(1, 4)}, {"......", "......", "..000.", "..00..", "...0..", "......"}},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(6, 6, 1, 1);
    canvas.Draw(c.triangle);
    EXPECT_EQ(canvas.Picture(), c.expected);
  }
}

// Faces without area, and clockwise slivers, leave the destination untouched in every
// vertex order. Their edges meet in exact arithmetic only: with float edge steps, e.g.
//
//   (10.25, 23.25) - (9, 26) - (8.375, 27.375)     three points on one line, A = 0
//
// the two edges part by one ulp on some row and would open a one-pixel span there.
TEST(DrawTexturedTriangle, CollapsedAndClockwiseSliversDrawNothing) {
  const std::vector<Triangle> slivers = {
      {V(10.25f, 23.25f), V(8.375f, 27.375f), V(9, 26)},
      {V(46.25f, 53.875f), V(53.75f, 60.125f), V(49.25f, 56.375f)},
      {V(22.75f, 39.375f), V(24, 37.5f), V(25.25f, 35.625f)},
      // A = -1.03e-6 and -2.13e-5: clockwise by a hair.
      {V(19.1662617f, 32.6232986f), V(25.7560863f, 55.5389671f), V(20.5000496f, 37.2614555f)},
      {V(33.6940079f, 43.4726715f), V(14.5863962f, 20.4559135f), V(22.0141315f, 29.4032593f)},
  };
  for (const Triangle& base : slivers) {
    ASSERT_LE(Winding(base), 0);
    for (int rotation = 0; rotation < 3; ++rotation) {
      const Triangle t = {base[rotation], base[(rotation + 1) % 3], base[(rotation + 2) % 3]};
      CountingBitmap dest(64, 64);
      MemoryBitmap* tex = MakeTexture(1, 1);
      DrawTexturedTriangle(&dest, t.data(), tex, 0xFFFF);
      tex->DeleteThis();
      int drawn = dest.outside;
      for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) drawn += dest.At(i, j);
      EXPECT_EQ(drawn, 0) << "(" << t[0].x << ", " << t[0].y << ") rotation " << rotation;
    }
  }
}

// Every order of the same vertices: the three rotations of a counter-clockwise order draw
// the same pixels, the three reflections nothing. Ties in y go through every row of the
// sorting table.
TEST(DrawTexturedTriangle, VertexOrderOnlyMattersThroughWinding) {
  const std::vector<Triangle> triangles = {
      {V(1, 1), V(7, 2.5f), V(3, 6.5f)},  // all y different
      {V(1, 1), V(7, 1), V(4, 6)},        // flat bottom
      {V(4, 1), V(7, 6), V(1, 6)},        // flat top
      {V(1, 1), V(7, 4), V(2.5f, 4)},     // middle tied with bottom
  };
  for (const Triangle& base : triangles) {
    ASSERT_GT(Winding(base), 0);
    std::array<int, 3> order = {0, 1, 2};
    std::vector<std::string> reference;
    do {
      const Triangle t = {base[order[0]], base[order[1]], base[order[2]]};
      Canvas canvas(8, 8, 1, 1);
      canvas.Draw(t);
      const std::vector<std::string> picture = canvas.Picture();
      SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2]);
      if (Winding(t) > 0) {
        if (reference.empty()) reference = picture;
        EXPECT_EQ(picture, reference);
      } else {
        EXPECT_EQ(picture, std::vector<std::string>(8, "........"));
      }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_NE(reference, std::vector<std::string>(8, "........"));
  }
}

// Two triangles on either side of a shared edge P-Q, each with its own apex:
//
//          L
//         / \.
//        P---Q      the edge passes through lattice points, which must be drawn by
//         \ /       exactly one of the two triangles
//          R
//
// Every pixel well inside the union is drawn once, none twice, none well outside.
TEST(DrawTexturedTriangle, SharedEdgeCoversEachPixelOnce) {
  struct Edge {
    float px, py, qx, qy;
  };
  const std::vector<Edge> edges = {
      {4, 4, 20, 12},                // slope 1/2, lattice points every 2 columns
      {8, 3, 8, 27},                 // vertical
      {3, 15, 27, 15},               // horizontal
      {6, 26, 18, 2},                // steep, falling
      {2, 6, 26, 14},                // shallow, 1/3
      {10, 2, 16, 26},               // steep, 4
      {3, 3, 27, 27},                // diagonal
      {4.5f, 7.25f, 23.75f, 19.5f},  // nowhere near the lattice
  };
  const std::vector<std::array<float, 2>> apexOffsets = {{9.3f, 0.7f}, {4.1f, -3.9f}, {13.7f, 5.2f}};
  for (const Edge& e : edges) {
    for (const auto& offset : apexOffsets) {
      // Moved in from the border so that every apex stays inside the 64 x 64 destination.
      const float px = e.px + 12, py = e.py + 12, qx = e.qx + 12, qy = e.qy + 12;
      const double ex = e.qx - e.px, ey = e.qy - e.py;
      const double len = std::sqrt(ex * ex + ey * ey);
      const double nx = -ey / len, ny = ex / len;  // left of P->Q
      const double mx = (px + qx) / 2.0, my = (py + qy) / 2.0;
      const float lx = static_cast<float>(mx + nx * offset[0] + ex / len * offset[1]);
      const float ly = static_cast<float>(my + ny * offset[0] + ey / len * offset[1]);
      const float rx = static_cast<float>(mx - nx * offset[0] * 0.8 - ex / len * offset[1]);
      const float ry = static_cast<float>(my - ny * offset[0] * 0.8 - ey / len * offset[1]);
      const Triangle a = {V(px, py), V(qx, qy), V(lx, ly)};
      const Triangle b = {V(qx, qy), V(px, py), V(rx, ry)};
      ASSERT_GT(Winding(a), 0);
      ASSERT_GT(Winding(b), 0);

      for (int rotation = 0; rotation < 3; ++rotation) {
        SCOPED_TRACE(testing::Message() << "edge (" << px << ", " << py << ")-(" << qx << ", " << qy
                                        << ") apex " << offset[0] << " rotation " << rotation);
        const Triangle ra = {a[rotation], a[(rotation + 1) % 3], a[(rotation + 2) % 3]};
        const Triangle rb = {b[rotation], b[(rotation + 1) % 3], b[(rotation + 2) % 3]};
        CountingBitmap dest(64, 64);
        MemoryBitmap* tex = MakeTexture(1, 1);
        DrawTexturedTriangle(&dest, ra.data(), tex, 1);
        DrawTexturedTriangle(&dest, rb.data(), tex, 1);
        tex->DeleteThis();
        EXPECT_EQ(dest.outside, 0);

        // The union is the quadrilateral P, R, Q, L (counter-clockwise). Distance to its
        // outer sides decides what must happen; within 1e-3 of a side either is right.
        const std::array<std::array<double, 2>, 4> quad = {{{px, py}, {rx, ry}, {qx, qy}, {lx, ly}}};
        int drawn = 0;
        for (int j = 0; j < 64; ++j) {
          for (int i = 0; i < 64; ++i) {
            double nearest = std::numeric_limits<double>::infinity();
            for (int s = 0; s < 4; ++s) {
              const auto& p0 = quad[s];
              const auto& p1 = quad[(s + 1) % 4];
              const double sx = p1[0] - p0[0], sy = p1[1] - p0[1];
              const double dist = (sx * (j - p0[1]) - sy * (i - p0[0])) / std::hypot(sx, sy);
              nearest = std::min(nearest, dist);
            }
            const int n = dest.At(i, j);
            drawn += n;
            EXPECT_LE(n, 1) << "pixel (" << i << ", " << j << ") drawn twice";
            if (nearest > 1e-3) {
              EXPECT_EQ(n, 1) << "pixel (" << i << ", " << j << ") left out";
            }
            if (nearest < -1e-3) {
              EXPECT_EQ(n, 0) << "pixel (" << i << ", " << j << ") outside drawn";
            }
          }
        }
        EXPECT_GT(drawn, 0);
      }
    }
  }
}

// Perspective: with 1/z, u/z and v/z linear in the image plane, the texel of pixel (i, j)
// is that of u = sum(b_k u_k / z_k) / sum(b_k / z_k) (b the screen barycentrics), and v
// likewise. Floats in the walk move the coordinate by far less than 0.02 texel, so only
// pixels that close to a texel boundary may land on either side of it.
TEST(DrawTexturedTriangle, SamplesPerspectiveCorrectly) {
  const std::vector<std::array<float, 3>> depths = {
      {1, 1, 1}, {3, 3, 3}, {1, 4, 2}, {0.5f, 8, 2}, {-1, -4, -2}};
  const int size = 64, texSize = 64;
  for (const auto& z : depths) {
    SCOPED_TRACE(testing::Message() << "z " << z[0] << " " << z[1] << " " << z[2]);
    const Triangle t = {TexVertex{2.5f, 3.25f, z[0], 0.02f, 0.1f}, TexVertex{61, 9.5f, z[1], 0.97f, 0.03f},
                        TexVertex{20.75f, 60, z[2], 0.4f, 0.99f}};
    Canvas canvas(size, size, texSize, texSize);
    canvas.Draw(t);

    const double area = Winding(t);
    int checked = 0, affineDiffers = 0;
    for (int j = 0; j < size; ++j) {
      for (int i = 0; i < size; ++i) {
        const BMM_Color_64 p = canvas.dest->At(i, size - 1 - j);
        if (p.a == 0) continue;
        auto bary = [&](int k) {
          const TexVertex& a = t[(k + 1) % 3];
          const TexVertex& b = t[(k + 2) % 3];
          return ((double{b.x} - a.x) * (j - a.y) - (double{b.y} - a.y) * (i - a.x)) / area;
        };
        const double b0 = bary(0), b1 = bary(1), b2 = bary(2);
        const double w = b0 / z[0] + b1 / z[1] + b2 / z[2];
        const double u = (b0 * t[0].u / z[0] + b1 * t[1].u / z[1] + b2 * t[2].u / z[2]) / w;
        const double v = (b0 * t[0].v / z[0] + b1 * t[1].v / z[1] + b2 * t[2].v / z[2]) / w;
        const double col = texSize * u - 0.5, row = texSize * v - 0.5;
        const int gotCol = p.r - 0x1000, gotRow = p.g - 0x2000;
        if (std::abs(col - std::round(col)) > 0.02) {
          EXPECT_EQ(gotCol, std::trunc(col)) << i << ", " << j;
        }
        if (std::abs(row - std::round(row)) > 0.02) {
          EXPECT_EQ(gotRow, std::trunc(row)) << i << ", " << j;
        }
        const double affineCol = texSize * (b0 * t[0].u + b1 * t[1].u + b2 * t[2].u) - 0.5;
        if (std::abs(affineCol - col) >= 2) ++affineDiffers;
        ++checked;
      }
    }
    EXPECT_GT(checked, 1000);
    // The fixture itself: with unequal z an affine mapper would be visibly wrong.
    if (z[0] != z[1]) {
      EXPECT_GT(affineDiffers, 100);
    }
  }
}

// A small perspective case worked by hand. Along y = 0 the depth runs from 1 to 3 while u
// runs from 0 to 1; the third vertex repeats the first one's depth and u, so 1/z = 1 - x/6
// and u/z = x/12 everywhere, and u = x / (12 - 2x): 0, 0.1, 0.25, 0.5 at x = 0..3. On an
// 8 x 1 texture the texel column trunc(8u - 0.5) is then 0, 0, 1, 3 (an affine walk would
// give 0, 1, 3, 5).
//
//   (0, 4) z 1, u 0
//      |  \.
//   (0, 0) ---- (4, 0)
//   z 1, u 0    z 3, u 1
TEST(DrawTexturedTriangle, PerspectiveByHand) {
  Canvas canvas(4, 4, 8, 1);
  canvas.Draw({V(0, 0, 0, 0, 1), V(4, 0, 1, 0, 3), V(0, 4, 0, 0, 1)});
  EXPECT_EQ(canvas.Picture(), (std::vector<std::string>{"0...", "00..", "001.", "0013"}));
}

// What each pixel receives from the texel coordinates and the alpha argument. The texture
// is 4 x 3; the fill and the texel's own alpha (0x7777) never reach the destination.
TEST(DrawTexturedTriangle, TexelAndAlphaOfEveryPixel) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct SampleCase {
    const char* name;
    float u, v, z;
    int alpha;
    BMM_Color_64 expected;
  };
  const BMM_Color_64 black{0, 0, 0, 0xFFFF};
  const std::vector<SampleCase> cases = {
      {"u = v = 0", 0, 0, 1, 0xFFFF, {0x1000, 0x2000, 0x3000, 0xFFFF}},
      {"u = v = 1", 1, 1, 1, 0xFFFF, {0x1003, 0x2002, 0x3000, 0xFFFF}},
      {"alpha low 16 bits", 0.5f, 0.5f, 1, 0x12345, {0x1001, 0x2001, 0x3000, 0x2345}},
      {"alpha 0", 0.5f, 0.5f, 1, 0, {0x1001, 0x2001, 0x3000, 0}},
      {"negative alpha", 0.5f, 0.5f, 1, -1, {0x1001, 0x2001, 0x3000, 0xFFFF}},
      // 1/z is infinite: every coordinate is not a number and is taken as 0.
      {"z = 0", 0.6f, 0.9f, 0, 0xFFFF, {0x1000, 0x2000, 0x3000, 0xFFFF}},
      {"u infinite", inf, 0.9f, 1, 0xFFFF, {0x1000, 0x2002, 0x3000, 0xFFFF}},
      {"v not a number", 0.9f, nan, 1, 0xFFFF, {0x1003, 0x2000, 0x3000, 0xFFFF}},
      // Far beyond the int range, finite: the read is refused, the span's first texel stays black.
      {"u huge", 1e12f, 0.5f, 1, 0xFFFF, black},
      {"u hugely negative", -1e12f, 0.5f, 1, 0xFFFF, black},
      {"v just outside", 0.5f, 1.2f, 1, 0xFFFF, black},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(6, 6, 4, 3);
    canvas.dest->Fill(0x5555, 0x5555, 0x5555, 0x5555);
    const Triangle t = {TexVertex{0, 0, c.z, c.u, c.v}, TexVertex{6, 0, c.z, c.u, c.v},
                        TexVertex{0, 6, c.z, c.u, c.v}};
    canvas.Draw(t, c.alpha);
    int drawn = 0;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        const bool inside = x < 6 - (5 - y);  // row y from the top holds integer y' = 5 - y
        const BMM_Color_64 p = canvas.dest->At(x, y);
        if (inside) {
          EXPECT_EQ(p, c.expected) << x << ", " << y;
          ++drawn;
        } else {
          EXPECT_EQ(p, (BMM_Color_64{0x5555, 0x5555, 0x5555, 0x5555})) << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(drawn, 21);
  }
}

// Refused reads, on an 8 x 8 destination and a 4 x 1 texture. u runs linearly in x, so the
// texel column of pixel x is trunc(4u - 0.5):
//   u = x/4:       columns 0 0 1 2 3 4 5 6: 4 and beyond are refused and keep texel 3;
//   u = (x - 4)/4: columns -4 -3 -2 -1 0 0 1 2: the refused first reads give black, on every
//                  row, even where the row above ended with a texel.
TEST(DrawTexturedTriangle, RefusedReadsKeepThePreviousTexelOfTheSpan) {
  struct RefusedCase {
    const char* name;
    float uAtLeft, uAtRight;  // u at x = 0 and x = 8
    int texWidth;
    std::vector<std::string> expected;
  };
  const std::vector<RefusedCase> cases = {
      {"past the right border",
       0,
       2,
       4,
       {"0.......", "00......", "001.....", "0012....", "00123...", "001233..", "0012333.", "00123333"}},
      {"before the left border",
       -1,
       1,
       4,
       {"K.......", "KK......", "KKK.....", "KKKK....", "KKKK0...", "KKKK00..", "KKKK001.", "KKKK0012"}},
      {"texture without pixels",
       0,
       1,
       0,
       {"K.......", "KK......", "KKK.....", "KKKK....", "KKKKK...", "KKKKKK..", "KKKKKKK.", "KKKKKKKK"}},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(8, 8, c.texWidth, c.texWidth ? 1 : 0);
    canvas.Draw({V(0, 0, c.uAtLeft), V(8, 0, c.uAtRight), V(0, 8, c.uAtLeft)});
    EXPECT_EQ(canvas.Picture(), c.expected);
  }
}

// Where the host offers the pixel storage the triangle is drawn in place; through the pixel
// calls otherwise. Both must give the same pixels, also where the triangle leaves the
// destination or its texture coordinates leave the texture (refused reads and writes), and
// for non-finite texture coordinates.
TEST(DrawTexturedTriangle, StorageAndPixelCallsDrawTheSame) {
  const std::vector<Triangle> cases = {
      {V(0.5f, 0.5f, 0, 0, 2), V(30.2f, 3.7f, 1, 0, 1), V(9.9f, 25.1f, 0, 1, 4)},
      {V(-7.3f, -5, -0.5f, -0.4f), V(40, 2, 1.6f, 0.1f, 3), V(3, 41, 0.2f, 1.7f, 0.5f)},  // past every side
      {V(0, 0, 0.3f, 0.3f, 0), V(32, 0, 0.7f, 0.3f), V(0, 32, 0.3f, 0.7f)},               // z = 0: non-finite
      {V(2, 31.5f, 0.9f, 0.1f), V(31.5f, 31.9f, 0.1f, 0.9f, 7), V(16, 0.25f, 0.5f, 0.5f, 0.01f)},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    for (int texSide : {0, 1, 5, 64}) {
      SCOPED_TRACE(texSide);
      Canvas inPlace(32, 32, texSide, texSide), throughCalls(32, 32, texSide, texSide);
      DrawTexturedTriangle(inPlace.dest, cases[k].data(), inPlace.tex, 0x8001);
      CallsOnlyBitmap dest(throughCalls.dest), tex(throughCalls.tex);
      DrawTexturedTriangle(&dest, cases[k].data(), &tex, 0x8001);
      ASSERT_NE(inPlace.dest->GetStorage(), nullptr);
      EXPECT_TRUE(
          std::equal(inPlace.dest->pixels(), inPlace.dest->pixels() + 32 * 32, throughCalls.dest->pixels()));
    }
  }
}

// The same over many random triangles drawn one over another, for each way the span walk in
// storage can go: a flat layout (1/z the same along every span: one division per span), a
// constant depth other than 1, perspective (short spans pixel by pixel, long ones in chunks
// through the vector addressing), a corner at z = 0 (non-finite coordinates), negative
// depths; spans of 1 to 200 pixels, so chunks end inside and at the end of spans, and reads
// refused at any point of a span.
TEST(DrawTexturedTriangle, StorageAndPixelCallsDrawTheSameOnManyTriangles) {
  enum class Depth { Flat, Constant, Perspective, ZeroCorner, Negative };
  const std::pair<const char*, Depth> depths[] = {{"flat", Depth::Flat},
                                                  {"constant 2.5", Depth::Constant},
                                                  {"perspective", Depth::Perspective},
                                                  {"a corner at z = 0", Depth::ZeroCorner},
                                                  {"negative", Depth::Negative}};
  const int width = 200, height = 90;
  for (const auto& [name, depth] : depths) {
    SCOPED_TRACE(name);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-20, width + 20), y(-10, height + 10), uv(-0.2f, 1.2f), z(0.2f, 5);
    std::vector<Triangle> triangles;
    for (int t = 0; t < 300; ++t) {
      Triangle tri;
      for (int k = 0; k < 3; ++k) {
        float zk = depth == Depth::Flat ? 1.0f : depth == Depth::Constant ? 2.5f : z(random);
        if (depth == Depth::Negative) zk = -zk;
        if (depth == Depth::ZeroCorner && k == 0) zk = 0;
        tri[static_cast<std::size_t>(k)] = TexVertex{x(random), y(random), zk, uv(random), uv(random)};
      }
      // Wide flat bands too, so that some spans run the image's whole width.
      if (t % 10 == 0) tri = {V(-5, tri[0].y, tri[0].u, tri[0].v, tri[0].z), V(width + 5, tri[0].y + 3, tri[1].u, tri[1].v, tri[1].z),
                              V(width / 2, tri[0].y + 12, tri[2].u, tri[2].v, tri[2].z)};
      triangles.push_back(tri);
    }
    for (int texSide : {1, 5, 64}) {
      SCOPED_TRACE(texSide);
      Canvas inPlace(width, height, texSide, texSide), throughCalls(width, height, texSide, texSide);
      CallsOnlyBitmap dest(throughCalls.dest), tex(throughCalls.tex);
      int drawn = 0;
      for (std::size_t t = 0; t < triangles.size(); ++t) {
        const int alpha = static_cast<int>(t * 977);
        DrawTexturedTriangle(inPlace.dest, triangles[t].data(), inPlace.tex, alpha);
        DrawTexturedTriangle(&dest, triangles[t].data(), &tex, alpha);
        drawn += Winding(triangles[t]) > 0;
      }
      EXPECT_GT(drawn, 100);
      EXPECT_TRUE(std::equal(inPlace.dest->pixels(), inPlace.dest->pixels() + width * height,
                             throughCalls.dest->pixels()));
    }
  }
}

TEST(DrawTexturedTriangle, DestinationWithoutPixelsReceivesNothing) {
  MemoryBitmap* dest = MemoryBitmap::Create(0, 0);
  MemoryBitmap* tex = MakeTexture(2, 2);
  const Triangle t = {V(0, 0, 0.5f, 0.5f), V(8, 0, 0.5f, 0.5f), V(0, 8, 0.5f, 0.5f)};
  DrawTexturedTriangle(dest, t.data(), tex, 0xFFFF);
  EXPECT_EQ(dest->Width(), 0);
  dest->DeleteThis();
  tex->DeleteThis();
}

}  // namespace
