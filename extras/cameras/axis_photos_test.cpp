// Six orthographic photos along the axes, with occlusion, levelling and smoothness off and
// equal resolution, give every face the photo the projection bake chooses for it: the pass
// and the bake (run through the render, six solid-colour projections) agree face by face.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "extras/cameras/camera_projection.h"
#include "extras/cameras/projection_test_support.h"
#include "layout/test_scene.h"

namespace {

using projection_test::LookAt;
using projection_test::Orthographic;
using projection_test::Vec;

constexpr int kGrid = 8, kImage = 256;

// Face k's layout triangle: the right-angle corner of grid cell k.
std::array<double, 2> CellCorner(int k) { return {(k % kGrid + 0.1) / kGrid, (k / kGrid + 0.1) / kGrid}; }

// Normals: the six axes, exact ties between two and three axes, and random directions.
std::vector<Vec> Normals() {
  const double s = std::sqrt(0.5), t = std::sqrt(1.0 / 3);
  std::vector<Vec> n = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},  {0, -1, 0}, {0, 0, 1},   {0, 0, -1},
                        {s, 0, s}, {0, s, -s}, {-s, s, 0}, {t, t, t},  {-t, -t, t}, {0.6, 0.8, 0}};
  std::mt19937 rng(5);
  std::normal_distribution<double> g;
  while (n.size() < kGrid * kGrid) n.push_back(projection_test::Unit({g(rng), g(rng), g(rng)}));
  return n;
}

TEST(AxisPhotos, EveryFaceTakesTheBakesChoice) {
  const std::vector<Vec> normals = Normals();
  // Each face a small triangle at the origin turned to its normal, corners counter-clockwise
  // seen from the normal's side.
  std::vector<Point3> verts, uvs;
  std::vector<layout_test::Tri> faces;
  projection_test::TestMesh mesh;
  for (std::size_t k = 0; k < normals.size(); ++k) {
    const Vec& n = normals[k];
    const Vec axis = std::fabs(n[0]) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
    const Vec a = projection_test::Unit(projection_test::Cross(axis, n)), b = projection_test::Cross(n, a);
    const auto c = CellCorner(static_cast<int>(k));
    const double d = 0.7 / kGrid;
    for (const Vec& p : {Vec{0, 0, 0}, a, b}) {
      verts.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
      for (double x : p) mesh.positions.push_back(static_cast<float>(x));
    }
    for (const auto& uv : {c, std::array<double, 2>{c[0] + d, c[1]}, std::array<double, 2>{c[0], c[1] + d}}) {
      uvs.push_back({static_cast<float>(uv[0]), static_cast<float>(uv[1]), 1});
      mesh.uvs.push_back(static_cast<float>(uv[0]));
      mesh.uvs.push_back(static_cast<float>(uv[1]));
    }
    const auto i = static_cast<DWORD>(3 * k);
    faces.push_back({i, i + 1, i + 2});
    for (int j = 0; j < 3; ++j) {
      mesh.faces.push_back(static_cast<int>(i) + j);
      mesh.uvFaces.push_back(static_cast<int>(i) + j);
    }
  }

  // The bake: sub-materials 2 ... 7 in their slots, each a solid colour naming itself.
  layout_test::LayoutScene scene(kImage, kImage);
  scene.u.settings.textureMapTriangles = 1;
  Mesh hostMesh = layout_test::MakeMesh(verts, faces);
  layout_test::SetChannel(hostMesh, 1, uvs, faces);
  layout_test::SetChannel(hostMesh, 2, {{0.5f, 0.5f, 0}},
                          std::vector<layout_test::Tri>(faces.size(), {0, 0, 0}));
  auto material = std::make_shared<standalone::MultiMaterial>();
  material->slots.resize(7);
  for (int sub = 2; sub <= 7; ++sub)
    material->slots[sub - 1] = layout_test::MakeStd(layout_test::MakeTexture(
        2, layout_test::MakeImage(1, 1, {{static_cast<WORD>(sub << 12), 0x0100, 0, 0}})));
  layout_test::SceneNode* node = scene.AddNode(hostMesh);
  node->SetMaterial(material);
  scene.Pick(node);

  // The six photos, in the bake's slot order: the faces each slot wins look towards
  // +X, -X, -Z, +Z, -Y, +Y, so each photo is taken from that side.
  const Vec sides[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}};
  std::vector<ProjectionPhoto> photos;
  for (const Vec& side : sides) {
    const Vec up = std::fabs(side[2]) > 0.5 ? Vec{0, 1, 0} : Vec{0, 0, 1};
    const std::vector<BMM_Color_64> pixels(64 * 64, {0x8000, 0x8000, 0x8000, 0xffff});
    ProjectionPhoto p;
    ASSERT_TRUE(p.Assign(Orthographic(64, 64, 4, 4),
                         LookAt({5 * side[0], 5 * side[1], 5 * side[2]}, {0, 0, 0}, up), 64, 64,
                         pixels.data(), nullptr));
    photos.push_back(std::move(p));
  }
  ProjectionInput in;
  const WorldTriangles world = mesh.World();
  in.mesh = mesh.Layout();
  in.occluders = &world;
  in.occluderCount = 1;
  in.photos = photos.data();
  in.photoCount = 6;
  in.settings.occlusion = false;
  in.settings.levelling = false;
  in.settings.smoothness = 0;
  std::vector<std::uint16_t> image(4 * kImage * kImage, 0);
  ProjectionResult result;
  ASSERT_TRUE(ProjectPhotos(in, kImage, kImage, image.data(), &result));

  for (std::size_t k = 0; k < normals.size(); ++k) {
    const auto c = CellCorner(static_cast<int>(k));
    const int x = static_cast<int>(c[0] * kImage) + 4, y = kImage - 1 - (static_cast<int>(c[1] * kImage) + 4);
    const BMM_Color_64 baked = scene.Image()->At(x, y);
    ASSERT_EQ(baked.g, 0x0100) << "face " << k << " not baked";
    const int bakedSlot = (baked.r >> 12) - 2;
    EXPECT_EQ(result.labels[static_cast<std::size_t>(y) * kImage + x], bakedSlot)
        << "face " << k << " normal " << normals[k][0] << " " << normals[k][1] << " " << normals[k][2];
  }
}

}  // namespace
