// The generated scene of the bake and render benchmarks: a sphere band of 1,000 x 500 quads
// (1,000,000 triangles, face normals pointing every way) whose layout, channel 1 (also the
// texture channel), is the grid spread over the unit square, and a 256 x 256 checker texture.
#pragma once

#include <cmath>

#include "layout/test_scene.h"

namespace bench_scene {

using namespace layout_test;

constexpr int kQuadsU = 1000, kQuadsV = 500;  // two triangles per quad: 1,000,000 faces

// The sphere band; its layout is counter-clockwise, or with `mirrored` every other quad's
// layout faces are wound clockwise.
inline Mesh SphereGrid(bool mirrored = false) {
  const int cols = kQuadsU + 1, rows = kQuadsV + 1;
  Mesh mesh;
  mesh.setNumVerts(cols * rows);
  mesh.setNumFaces(2 * kQuadsU * kQuadsV);
  mesh.setMapSupport(1, true);
  mesh.setNumMapVerts(1, cols * rows);
  const double pi = 3.14159265358979323846;
  for (int j = 0; j < rows; ++j) {
    const double phi = pi * (0.05 + 0.9 * j / kQuadsV);
    for (int i = 0; i < cols; ++i) {
      const double theta = 2.0 * pi * i / kQuadsU;
      const int k = j * cols + i;
      mesh.setVert(k, {static_cast<float>(std::cos(theta) * std::sin(phi)),
                       static_cast<float>(std::sin(theta) * std::sin(phi)), static_cast<float>(std::cos(phi))});
      mesh.mapVerts(1)[k] = {0.999f * i / kQuadsU, 0.999f * j / kQuadsV, 0.0f};
    }
  }
  int f = 0;
  for (int j = 0; j < kQuadsV; ++j)
    for (int i = 0; i < kQuadsU; ++i) {
      const auto a = static_cast<DWORD>(j * cols + i), b = a + 1, c = a + 1 + cols, d = a + cols;
      const bool flip = mirrored && (i + j) % 2 == 1;
      for (const Tri& t : {Tri{a, b, c}, Tri{a, c, d}}) {
        for (int k = 0; k < 3; ++k) {
          mesh.faces()[f].v[k] = t[static_cast<std::size_t>(k)];
          mesh.mapFaces(1)[f].t[k] = t[static_cast<std::size_t>(flip && k > 0 ? 3 - k : k)];
        }
        ++f;
      }
    }
  mesh.buildNormals();
  return mesh;
}

// Squares of 16 texels: (shade, 0x8000, 0) and (0, 0, shade).
inline MemoryBitmap* Checker(int shade) {
  MemoryBitmap* image = MemoryBitmap::Create(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      image->pixels()[y * 256 + x] = ((x ^ y) & 16) ? BMM_Color_64{static_cast<WORD>(shade), 0x8000, 0, 0}
                                                    : BMM_Color_64{0, 0, static_cast<WORD>(shade), 0};
  return image;
}

}  // namespace bench_scene
