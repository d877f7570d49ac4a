// The test renderer: each pixel shows the texture where the ray through its centre meets the
// surface (tilted planes, a distorted lens, an orthographic view, each against the ray
// worked out directly), the nearer of two surfaces, nothing behind the camera; the rig
// looks at the scene's centre and survives its COLMAP and JSON files unchanged.
#include "standalone/cameras/render/photo_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "extras/cameras/camera_model.h"
#include "standalone/cameras/camera_json.h"
#include "standalone/cameras/camera_test_files.h"
#include "standalone/cameras/colmap_model.h"
#include "standalone/cameras/render/camera_rig.h"

namespace standalone {
namespace {

// A 4 × 4 texture whose texels all differ.
std::unique_ptr<MemoryBitmap> Texture() {
  std::unique_ptr<MemoryBitmap> t(MemoryBitmap::Create(4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      t->pixels()[y * 4 + x] = {static_cast<WORD>(4000 * x + 1000), static_cast<WORD>(4000 * y + 500), 9000, 0xFFFF};
  return t;
}

// The square −s..s × −s..s of the plane z = depth, layout u = (x + s) / 2s, v = (y + s) / 2s.
void AddSquare(RenderScene* scene, double s, double depth, int texture) {
  const double corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
  const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& f : faces) {
    SceneTriangle t;
    for (int c = 0; c < 3; ++c) {
      t.p[c][0] = corners[f[c]][0];
      t.p[c][1] = corners[f[c]][1];
      t.p[c][2] = depth;
      t.uv[c][0] = static_cast<float>((corners[f[c]][0] + s) / (2 * s));
      t.uv[c][1] = static_cast<float>((corners[f[c]][1] + s) / (2 * s));
    }
    t.texture = texture;
    scene->triangles.push_back(t);
  }
  scene->radius = std::max(scene->radius, s * 1.5);
}

CameraPose Turned(double yawDegrees, double pitchDegrees, double distance) {
  const double a = yawDegrees * M_PI / 180, b = pitchDegrees * M_PI / 180;
  // R = Rx(b)·Ry(a); the camera sits `distance` in front of the origin along its own axis.
  const double Ry[9] = {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)};
  const double Rx[9] = {1, 0, 0, 0, std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b)};
  CameraPose pose;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      pose.R[3 * i + j] = 0;
      for (int k = 0; k < 3; ++k) pose.R[3 * i + j] += Rx[3 * i + k] * Ry[3 * k + j];
    }
  pose.t[2] = distance;
  return pose;
}

CameraIntrinsics Lens(CameraModel model) {
  CameraIntrinsics k;
  k.model = model;
  k.width = 96;
  k.height = 72;
  k.fx = k.fy = 60;
  k.cx = 48.3;
  k.cy = 35.8;
  k.orthoWidth = 3.2;
  k.orthoHeight = 2.4;
  if (model == CameraModel::OpenCV) {
    k.k1 = -0.2;
    k.k2 = 0.05;
    k.p1 = 0.002;
    k.p2 = -0.001;
  }
  return k;
}

// Where the ray through pixel centre (x + 0.5, y + 0.5) meets the plane z = 0, in world space.
bool RayHitsPlane(const CameraIntrinsics& k, const CameraPose& pose, int x, int y, double X[3]) {
  double origin[3], dir[3], a = 0, b = 0;
  if (k.model == CameraModel::Orthographic) {
    const double c[3] = {(x + 0.5 - k.cx) * k.orthoWidth / k.width, (y + 0.5 - k.cy) * k.orthoHeight / k.height, 0};
    const double f[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
      origin[i] = 0;
      dir[i] = 0;
      for (int j = 0; j < 3; ++j) {
        origin[i] += pose.R[3 * j + i] * (c[j] - pose.t[j]);
        dir[i] += pose.R[3 * j + i] * f[j];
      }
    }
  } else {
    if (!UndistortNormalised(k, (x + 0.5 - k.cx) / k.fx, (y + 0.5 - k.cy) / k.fy, &a, &b)) return false;
    const double c[3] = {a, b, 1};
    CameraCentre(pose, origin);
    for (int i = 0; i < 3; ++i) {
      dir[i] = 0;
      for (int j = 0; j < 3; ++j) dir[i] += pose.R[3 * j + i] * c[j];
    }
  }
  if (std::fabs(dir[2]) < 1e-12) return false;
  const double s = -origin[2] / dir[2];
  if (!(s > 0)) return false;
  for (int i = 0; i < 3; ++i) X[i] = origin[i] + s * dir[i];
  return true;
}

TEST(PhotoRaster, EachPixelShowsTheTextureWhereItsRayMeetsTheSurface) {
  std::unique_ptr<MemoryBitmap> texture = Texture();
  RenderScene scene;
  scene.textures.push_back(texture.get());
  AddSquare(&scene, 1, 0, 0);
  struct Case {
    CameraModel model;
    double yaw, pitch;
  };
  for (const Case& c : std::vector<Case>{{CameraModel::Pinhole, 0, 0},
                                         {CameraModel::Pinhole, 35, -20},
                                         {CameraModel::OpenCV, -25, 15},
                                         {CameraModel::Orthographic, 30, 25}}) {
    SCOPED_TRACE("model " + std::to_string(static_cast<int>(c.model)) + " yaw " + std::to_string(c.yaw));
    const CameraIntrinsics k = Lens(c.model);
    const CameraPose pose = Turned(c.yaw, c.pitch, 4);
    RenderedPhoto photo;
    RenderPhoto(scene, k, pose, 1, &photo);
    int hits = 0;
    for (int y = 0; y < k.height; ++y)
      for (int x = 0; x < k.width; ++x) {
        const BMM_Color_64 got = photo.pixels[static_cast<std::size_t>(y) * k.width + x];
        double X[3];
        const bool onPlane = RayHitsPlane(k, pose, x, y, X);
        const double margin = std::max(std::fabs(X[0]), std::fabs(X[1])) - 1;
        if (!onPlane || std::fabs(margin) < 1e-3) continue;  // off the plane, or on the square's edge
        ASSERT_EQ(got.a != 0, margin < 0) << "pixel " << x << ", " << y;
        if (margin > 0) continue;
        ++hits;
        const BMM_Color_64 want = SampleTexture(texture.get(), (X[0] + 1) / 2, (X[1] + 1) / 2);
        EXPECT_NEAR(got.r, want.r, 2) << "pixel " << x << ", " << y;
        EXPECT_NEAR(got.g, want.g, 2) << "pixel " << x << ", " << y;
        // The camera model sees the hit point at this pixel's centre: the renderer and the
        // lens agree on where the distortion puts things.
        CameraPoint p;
        ASSERT_TRUE(ProjectWorldPoint(k, pose, X, &p));
        EXPECT_NEAR(p.x, x + 0.5, 1e-6);
        EXPECT_NEAR(p.y, y + 0.5, 1e-6);
      }
    EXPECT_GT(hits, 500) << "the square fills a good part of the photo";
  }
}

// A small untextured square at z = −1 in front of the textured one at z = 0, seen from z = −4
// down +z: inside the small one's shadow the grey one shows at depth 3, around it the
// textured one at depth 4. Behind the camera (z = −6) nothing shows.
//
//      camera z=−4 ──►   ▌ z=−1 (grey, 0.3)     █ z=0 (textured, 1)
TEST(PhotoRaster, TheNearerSurfaceWinsAndNothingBehindTheCameraShows) {
  std::unique_ptr<MemoryBitmap> texture = Texture();
  RenderScene scene;
  scene.textures.push_back(texture.get());
  AddSquare(&scene, 1, 0, 0);
  AddSquare(&scene, 0.3, -1, -1);
  AddSquare(&scene, 5, -6, 0);
  const CameraIntrinsics k = Lens(CameraModel::Pinhole);
  const CameraPose pose = Turned(0, 0, 4);
  RenderedPhoto photo;
  RenderPhoto(scene, k, pose, 1.5, &photo);
  const auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * k.width + x; };
  EXPECT_FLOAT_EQ(photo.depth[at(48, 36)], 3);
  EXPECT_EQ(photo.pixels[at(48, 36)], (BMM_Color_64{0xC000, 0xC000, 0xC000, 0xFFFF})) << "mid grey times 1.5";
  EXPECT_FLOAT_EQ(photo.depth[at(48 + 12, 36)], 4);
  EXPECT_EQ(photo.pixels[at(0, 0)].a, 0) << "the square behind the camera is not drawn";
  EXPECT_EQ(photo.depth[at(0, 0)], std::numeric_limits<float>::infinity());
}

class CameraRig : public testing::CameraFolder {};

TEST_F(CameraRig, LooksAtTheCentreAndSurvivesItsFiles) {
  RenderScene scene;
  AddSquare(&scene, 1, 0.5, -1);
  scene.centre[0] = 0.25;
  scene.centre[2] = 0.5;
  RigOptions options;
  options.count = 7;
  options.k1 = -0.1;
  const std::vector<PhotoCameraSpec> rig = MakeRig(scene, options);
  ASSERT_EQ(rig.size(), 7u);
  for (const PhotoCameraSpec& c : rig) {
    EXPECT_TRUE(IsRotation(c.pose.R, 1e-12));
    CameraPoint p;
    ASSERT_TRUE(ProjectWorldPoint(c.intrinsics, c.pose, scene.centre, &p));
    EXPECT_NEAR(p.x, options.width / 2.0, 1e-9) << c.name;
    EXPECT_NEAR(p.y, options.height / 2.0, 1e-9) << c.name;
  }
  std::string error;
  ASSERT_TRUE(WriteColmapText(Path("sparse"), rig, &error)) << error;
  ASSERT_TRUE(WriteCamerasJsonFile(Path("cameras.json"), rig, &error)) << error;
  std::vector<PhotoCameraSpec> colmap, json;
  ASSERT_TRUE(ReadColmapModel(Path("sparse"), &colmap, &error)) << error;
  ASSERT_TRUE(ReadCamerasJson(Path("cameras.json"), &json, &error)) << error;
  for (const std::vector<PhotoCameraSpec>* back : {&colmap, &json}) {
    ASSERT_EQ(back->size(), rig.size());
    for (std::size_t i = 0; i < rig.size(); ++i) {
      const PhotoCameraSpec &a = rig[i], &b = (*back)[i];
      EXPECT_EQ(b.image, a.image);
      EXPECT_EQ(b.intrinsics.model, CameraModel::OpenCV);
      EXPECT_EQ(b.intrinsics.fx, a.intrinsics.fx);
      EXPECT_EQ(b.intrinsics.k1, a.intrinsics.k1);
      for (int j = 0; j < 9; ++j) EXPECT_NEAR(b.pose.R[j], a.pose.R[j], 1e-14);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(b.pose.t[j], a.pose.t[j], 1e-14);
    }
  }
}

}  // namespace
}  // namespace standalone
