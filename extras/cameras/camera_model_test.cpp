// Camera models: known points through each model (figures worked out by hand), a pose that
// turns the world, the camera centre, distortion undone after it is applied, the fold of a
// strong barrel lens, and points behind the camera.
#include "extras/cameras/camera_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

CameraIntrinsics Lens(CameraModel model, double fx, double fy, double k1 = 0, double k2 = 0, double p1 = 0,
                      double p2 = 0) {
  CameraIntrinsics k;
  k.model = model;
  k.width = 100;
  k.height = 80;
  k.fx = fx;
  k.fy = fy;
  k.cx = 50;
  k.cy = 40;
  k.k1 = k1;
  k.k2 = k2;
  k.p1 = p1;
  k.p2 = p2;
  return k;
}

CameraIntrinsics Ortho() {
  CameraIntrinsics k;
  k.model = CameraModel::Orthographic;
  k.width = 200;
  k.height = 100;
  k.orthoWidth = 4;
  k.orthoHeight = 2;
  k.cx = 100;
  k.cy = 50;
  return k;
}

struct KnownPoint {
  std::string name;
  CameraIntrinsics lens;
  double x, y;  // where the camera-space point (1, 2, 4) is seen
};

// The camera-space point (1, 2, 4): normalised (u, v) = (0.25, 0.5), r² = 0.3125.
TEST(CameraModel, ProjectsAKnownPointThroughEachModel) {
  const std::vector<KnownPoint> cases = {
      // (50 + 100·0.25, 40 + 100·0.5); a one-focal model ignores fy.
      {"simple pinhole", Lens(CameraModel::SimplePinhole, 100, 999), 75, 90},
      {"pinhole", Lens(CameraModel::Pinhole, 100, 200), 75, 140},
      // factor 1 + 0.1·0.3125 = 1.03125; distortion terms of other models are not used.
      {"simple radial", Lens(CameraModel::SimpleRadial, 100, 999, 0.1, 7, 7, 7), 75.78125, 91.5625},
      // factor 1 + 0.1·0.3125 + 0.01·0.09765625 = 1.0322265625
      {"radial", Lens(CameraModel::Radial, 100, 999, 0.1, 0.01, 7, 7), 75.8056640625, 91.611328125},
      // u' = 0.258056640625 + 2·0.001·0.125 + 0.002·(0.3125 + 0.125)
      // v' = 0.51611328125 + 2·0.002·0.125 + 0.001·(0.3125 + 0.5)
      {"opencv", Lens(CameraModel::OpenCV, 100, 200, 0.1, 0.01, 0.001, 0.002), 75.9181640625, 143.48515625},
      {"pinhole ignores distortion", Lens(CameraModel::Pinhole, 100, 200, 0.3, 0.3, 0.3, 0.3), 75, 140},
  };
  const double point[3] = {1, 2, 4};
  for (const KnownPoint& c : cases) {
    CameraPoint p;
    ASSERT_TRUE(ProjectCameraPoint(c.lens, point, &p)) << c.name;
    EXPECT_NEAR(p.x, c.x, 1e-12) << c.name;
    EXPECT_NEAR(p.y, c.y, 1e-12) << c.name;
    EXPECT_EQ(p.depth, 4) << c.name;
  }
}

// 4 × 2 world units over 200 × 100 pixels: 50 pixels per unit, the axis at (100, 50). Depth
// does not scale, and the orthographic view has no "behind".
TEST(CameraModel, OrthographicMapsCameraSpaceStraightToPixels) {
  struct Case {
    double c[3], x, y;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1}, 100, 50}, {{1, -0.5, 3}, 150, 25}, {{-2, 1, 100}, 0, 100}, {{1, -0.5, -3}, 150, 25}};
  for (const Case& c : cases) {
    CameraPoint p;
    ASSERT_TRUE(ProjectCameraPoint(Ortho(), c.c, &p));
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_DOUBLE_EQ(p.y, c.y);
    EXPECT_EQ(p.depth, c.c[2]);
  }
  CameraIntrinsics flat = Ortho();
  flat.orthoWidth = 0;
  CameraPoint p;
  const double centre[3] = {0, 0, 1};
  EXPECT_FALSE(ProjectCameraPoint(flat, centre, &p)) << "a view of no width";
}

// A camera at world (0, 0, 5) looking down the world's −z with the world's y up: R flips y and
// z. World (1, −2, 1) is camera-space (1, 2, 4), the known point above.
TEST(CameraModel, PoseTakesWorldToCameraAndBack) {
  CameraPose pose;
  const double R[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  for (int i = 0; i < 9; ++i) pose.R[i] = R[i];
  pose.t[2] = 5;
  const double world[3] = {1, -2, 1};
  CameraPoint p;
  ASSERT_TRUE(ProjectWorldPoint(Lens(CameraModel::Pinhole, 100, 200), pose, world, &p));
  EXPECT_DOUBLE_EQ(p.x, 75);
  EXPECT_DOUBLE_EQ(p.y, 140);
  EXPECT_DOUBLE_EQ(p.depth, 4);

  double centre[3];
  CameraCentre(pose, centre);
  EXPECT_DOUBLE_EQ(centre[0], 0);
  EXPECT_DOUBLE_EQ(centre[1], 0);
  EXPECT_DOUBLE_EQ(centre[2], 5);

  // A turned and shifted camera: its centre is where camera space has its origin.
  const double a = 0.7, b = -0.4;
  const double turned[9] = {std::cos(a),
                            0,
                            std::sin(a),
                            std::sin(a) * std::sin(b),
                            std::cos(b),
                            -std::cos(a) * std::sin(b),
                            -std::sin(a) * std::cos(b),
                            std::sin(b),
                            std::cos(a) * std::cos(b)};
  for (int i = 0; i < 9; ++i) pose.R[i] = turned[i];
  pose.t[0] = 0.3;
  pose.t[1] = -1.2;
  pose.t[2] = 4.5;
  CameraCentre(pose, centre);
  double origin[3];
  WorldToCamera(pose, centre, origin);
  for (double o : origin) EXPECT_NEAR(o, 0, 1e-12);
}

TEST(CameraModel, PointsBehindOrInThePlaneOfAPinholeCameraAreNotSeen) {
  const std::vector<CameraIntrinsics> lenses = {
      Lens(CameraModel::SimplePinhole, 100, 100), Lens(CameraModel::Pinhole, 100, 200),
      Lens(CameraModel::SimpleRadial, 100, 100, 0.1), Lens(CameraModel::Radial, 100, 100, 0.1, 0.01),
      Lens(CameraModel::OpenCV, 100, 200, 0.1, 0.01, 0.001, 0.002)};
  const double points[][3] = {{0, 0, 0}, {1, 2, 0}, {0, 0, -1}, {1, 2, -4}, {0, 0, -1e-12}, {0, 0, NAN}};
  for (const CameraIntrinsics& k : lenses)
    for (const auto& c : points) {
      CameraPoint p;
      EXPECT_FALSE(ProjectCameraPoint(k, c, &p))
          << "model " << static_cast<int>(k.model) << " point z " << c[2];
    }
}

// Applying the distortion and undoing it gives the point back, over a grid of the view, for
// mild and strong lenses of each distorting model.
TEST(CameraModel, DistortionIsUndone) {
  const std::vector<CameraIntrinsics> lenses = {
      Lens(CameraModel::SimpleRadial, 100, 100, 0.12),
      Lens(CameraModel::SimpleRadial, 100, 100, -0.2),
      Lens(CameraModel::Radial, 100, 100, -0.25, 0.05),
      Lens(CameraModel::Radial, 100, 100, 0.2, 0.1),
      Lens(CameraModel::OpenCV, 100, 200, -0.28, 0.07, 0.001, -0.0015),
      Lens(CameraModel::OpenCV, 100, 200, 0.05, -0.01, 0.01, 0.01),
      Lens(CameraModel::Pinhole, 100, 200)};
  for (const CameraIntrinsics& k : lenses)
    for (double u = -0.9; u <= 0.91; u += 0.15)
      for (double v = -0.7; v <= 0.71; v += 0.14) {
        double du = 0, dv = 0, bu = 0, bv = 0;
        DistortNormalised(k, u, v, &du, &dv);
        ASSERT_TRUE(UndistortNormalised(k, du, dv, &bu, &bv))
            << "model " << static_cast<int>(k.model) << " k1 " << k.k1 << " at " << u << ", " << v;
        EXPECT_NEAR(bu, u, 1e-10);
        EXPECT_NEAR(bv, v, 1e-10);
      }
}

// A barrel lens x·(1 − 0.5·r²) stops growing at r = √(2/3) ≈ 0.816, where it reaches
// r' ≈ 0.544, and folds back after: further points are not seen, and a distorted radius
// beyond 0.544 has no point to come from.
TEST(CameraModel, BeyondTheFoldOfABarrelLensNothingIsSeen) {
  const CameraIntrinsics k = Lens(CameraModel::SimpleRadial, 100, 100, -0.5);
  struct Case {
    double u;
    bool seen;
  };
  for (const Case& c :
       std::vector<Case>{{0.5, true}, {0.8, true}, {0.83, false}, {1.0, false}, {3.0, false}}) {
    const double point[3] = {c.u * 2, 0, 2};
    CameraPoint p;
    EXPECT_EQ(ProjectCameraPoint(k, point, &p), c.seen) << "u " << c.u;
  }
  double u = 0, v = 0;
  EXPECT_TRUE(UndistortNormalised(k, 0.54, 0, &u, &v));
  EXPECT_LT(u, 0.8165);
  EXPECT_FALSE(UndistortNormalised(k, 0.55, 0, &u, &v));
  EXPECT_FALSE(UndistortNormalised(k, 0.1, 0.6, &u, &v));
}

}  // namespace
