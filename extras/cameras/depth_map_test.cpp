// The depth map of the visibility test: the depth of the nearest triangle at each pixel centre,
// held only in the box of pixels the triangles reach, +infinity everywhere else.
#include "extras/cameras/depth_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

CameraIntrinsics SmallPinhole() {
  CameraIntrinsics k;
  k.model = CameraModel::Pinhole;
  k.width = 64;
  k.height = 48;
  k.fx = k.fy = 50;
  k.cx = 32;
  k.cy = 24;
  return k;
}

// A camera at the origin looking down +z and one triangle at depth z; in the photo its corners
// lie at x 27 ... 37, y 19 ... 29 (pixel positions), so the pixels whose centres its box holds
// are columns 27 ... 36 and rows 19 ... 28:
//
//        27      37
//    19  +-------+
//         \     /
//          \   /
//    29     \ /
TEST(DepthMap, HoldsOnlyTheBoxTheTrianglesReach) {
  struct Case {
    double z;
    bool seen;
  };
  for (const Case c : {Case{2.0, true}, Case{-2.0, false}}) {
    const float z0 = static_cast<float>(c.z);
    const std::vector<float> positions = {-0.2f, -0.2f, z0, 0.2f, -0.2f, z0, 0.0f, 0.2f, z0};
    const std::vector<int> faces = {0, 1, 2};
    const WorldTriangles triangle{positions.data(), 3, faces.data(), 1};
    DepthMap map;
    ASSERT_TRUE(RenderDepthMap(SmallPinhole(), CameraPose{}, &triangle, 1, &map));
    EXPECT_EQ(map.width, 64);
    EXPECT_EQ(map.height, 48);
    float z = 0;
    ASSERT_TRUE(map.At(32, 24, &z));
    if (!c.seen) {
      EXPECT_EQ(map.cropWidth * map.cropHeight, 0) << "behind the camera: nothing held";
      EXPECT_TRUE(std::isinf(z));
      continue;
    }
    EXPECT_EQ(map.cropX, 27);
    EXPECT_EQ(map.cropY, 19);
    EXPECT_EQ(map.cropWidth, 10);
    EXPECT_EQ(map.cropHeight, 10);
    EXPECT_EQ(map.depth.size(), 100u);
    EXPECT_FLOAT_EQ(z, 2.0f);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{5, 5}, {32, 40}, {26.5, 24}, {63.5, 47.5}}) {
      ASSERT_TRUE(map.At(x, y, &z));
      EXPECT_TRUE(std::isinf(z)) << x << ", " << y;
    }
    EXPECT_FALSE(map.At(64.5, 24, &z)) << "outside the map";
  }
}

}  // namespace
