// The similarity into the model's world: a camera moved by it sees each moved point at the
// same pixel as before (pinhole and orthographic), and matrices that are not similarities,
// or files that do not hold one, are refused with the reason.
#include "standalone/cameras/camera_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "extras/cameras/camera_model.h"
#include "standalone/cameras/camera_test_files.h"

namespace standalone {
namespace {

// Checks reading and applying a similarity as one chain: a matrix is printed to a file, read back
// and applied to a camera, then a point seen by the old camera is compared with the moved point
// seen by the new one. The pixels come from ProjectWorldPoint, so the formulas in ApplySimilarity
// are not tested against themselves. The second test holds texts that must be refused, each with
// the start of its message.
class CameraTransform : public testing::CameraFolder {};

// Fills in both the focal lengths and the orthographic size, so one helper serves both models. The
// orthographic view has 50 pixels per world unit on either axis (200 / 4 and 100 / 2). With t[2] =
// 6 the test points, all less than 2 from the origin, stay in front of the camera.
PhotoCameraSpec TurnedCamera(CameraModel model) {
  PhotoCameraSpec c;
  c.intrinsics.model = model;
  c.intrinsics.width = 200;
  c.intrinsics.height = 100;
  c.intrinsics.fx = c.intrinsics.fy = 150;
  c.intrinsics.cx = 100;
  c.intrinsics.cy = 50;
  c.intrinsics.orthoWidth = 4;
  c.intrinsics.orthoHeight = 2;
  const double q[4] = {0.9, 0.1, -0.3, 0.2};
  RotationFromQuaternion(q, c.pose.R);
  c.pose.t[0] = 0.2;
  c.pose.t[1] = -0.1;
  c.pose.t[2] = 6;
  return c;
}

TEST_F(CameraTransform, AMovedCameraSeesMovedPointsWhereItSawThem) {
  // Scale 2.5, a turn about a slanted axis, a shift: written out as the 4 × 4 matrix of a file.
  double Q[9];
  // Not of unit length (the squares sum to 0.98); RotationFromQuaternion normalises it.
  const double q[4] = {0.6, -0.2, 0.7, 0.3};
  RotationFromQuaternion(q, Q);
  const double s = 2.5, T[3] = {10, -4, 2};
  std::string text = "# cameras to model\n";
  for (int r = 0; r < 3; ++r) {
    char row[128];
    // 17 significant digits bring a double back exactly, so printing adds no error to the matrix.
    std::snprintf(row, sizeof row, "%.17g, %.17g, %.17g, %.17g\n", s * Q[3 * r], s * Q[3 * r + 1], s * Q[3 * r + 2], T[r]);
    text += row;
  }
  text += "0 0 0 1\n";
  Similarity similarity;
  std::string error;
  ASSERT_TRUE(ReadSimilarity(Write("m.txt", text), &similarity, &error)) << error;
  EXPECT_NEAR(similarity.scale, s, 1e-5);

  for (CameraModel model : {CameraModel::Pinhole, CameraModel::Orthographic}) {
    const PhotoCameraSpec before = TurnedCamera(model);
    PhotoCameraSpec after = before;
    ApplySimilarity(similarity, &after);
    EXPECT_TRUE(IsRotation(after.pose.R));
    for (const auto& X : {std::array<double, 3>{0, 0, 0}, {0.5, -0.3, 0.2}, {-1, 0.4, 1.5}}) {
      // Moves the point with the similarity as read, not with s, Q and T above, so rounding in the
      // split into scale and rotation does not count against the 1e-9 bounds below.
      double Y[3];
      for (int r = 0; r < 3; ++r)
        Y[r] = similarity.scale * (similarity.Q[3 * r] * X[0] + similarity.Q[3 * r + 1] * X[1] +
                                   similarity.Q[3 * r + 2] * X[2]) + similarity.T[r];
      CameraPoint p, moved;
      ASSERT_TRUE(ProjectWorldPoint(before.intrinsics, before.pose, X.data(), &p));
      ASSERT_TRUE(ProjectWorldPoint(after.intrinsics, after.pose, Y, &moved));
      EXPECT_NEAR(moved.x, p.x, 1e-9) << "model " << static_cast<int>(model);
      EXPECT_NEAR(moved.y, p.y, 1e-9) << "model " << static_cast<int>(model);
      EXPECT_NEAR(moved.depth, similarity.scale * p.depth, 1e-9) << "depth scales with the world";
    }
  }
}

TEST_F(CameraTransform, WhatIsNotASimilarityIsRefused) {
  struct Case {
    // The message starts right after the path, with its colon, so that a case can also expect a
    // line number, as in ":3:".
    std::string text, message;
  };
  // The sheared matrix has determinant 1 and so passes the determinant test; it fails because its
  // first two columns have a dot product of 0.5.
  const std::vector<Case> cases = {
      {"1 0 0 0\n0 1 0 0\n0 0 1 0\n", ": expected 16 numbers (a 4 x 4 matrix, row by row), found 12"},
      {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 5", ": expected 16 numbers (a 4 x 4 matrix, row by row), found more"},
      {"1 0 0 0\n0 1 0 0\n0 0 1 x0\n0 0 0 1\n", ":3: \"x0\" is not a number"},
      {"1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 1 1\n", ": the last row must be 0 0 0 1"},
      {"-1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", ": the matrix mirrors (negative determinant): not a similarity"},
      {"0 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", ": the matrix flattens space (determinant 0): not a similarity"},
      {"1 0.5 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", ": the upper 3 x 3 part is not a scale times a rotation"},
      {"2 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n", ": the upper 3 x 3 part is not a scale times a rotation"},
  };
  for (const Case& c : cases) {
    const std::string path = Write("bad.txt", c.text);
    // A fresh error string per case keeps an earlier message from matching.
    Similarity s;
    std::string error;
    EXPECT_FALSE(ReadSimilarity(path, &s, &error)) << c.text;
    EXPECT_EQ(error.rfind(path + c.message, 0), 0u) << "got: " << error;
  }
  // A JSON array of rows reads as well.
  Similarity s;
  std::string error;
  EXPECT_TRUE(ReadSimilarity(Write("m.json", "[[2, 0, 0, 1], [0, 2, 0, 0], [0, 0, 2, 0], [0, 0, 0, 1]]"), &s, &error))
      << error;
  EXPECT_NEAR(s.scale, 2, 1e-12);
  // The shift is the fourth number of each row, so T[0] is the 1 that ends the first.
  EXPECT_EQ(s.T[0], 1);
}

}  // namespace
}  // namespace standalone
