// "Project from cameras" in a render: the bake becomes the projection of the host's photos,
// whatever the material, other nodes of the scene hide the picked one, and the report and the
// label image reach the host's sink.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "extras/cameras/label_palette.h"
#include "extras/cameras/projection_test_support.h"
#include "extras/extras_test_scene.h"

namespace {

using namespace projection_test;

// Host cameras over photos held by the test.
class TestCamera : public IPhotoCamera {
 public:
  TestCamera(std::string name, CameraIntrinsics k, CameraPose pose, layout_test::MemoryBitmap* photo)
      : name_(std::move(name)), k_(k), pose_(pose), photo_(photo) {}
  ~TestCamera() override {
    // The camera owns its photo and frees it through DeleteThis. The test passes null for a camera
    // without a photo, hence the check.
    if (photo_) photo_->DeleteThis();
  }
  const char* GetName() override { return name_.c_str(); }
  CameraIntrinsics GetIntrinsics() override { return k_; }
  CameraPose GetPose() override { return pose_; }
  Bitmap* GetPhoto() override { return photo_; }

 private:
  std::string name_;
  CameraIntrinsics k_;
  CameraPose pose_;
  layout_test::MemoryBitmap* photo_;
};

class RecordingSink : public IPhotoProjectionSink {
 public:
  // The struct copy still points at the sender's arrays, so the per-camera entries are copied into
  // `cameras` and both pointers are cleared. Tests read the vector, never `report.cameras`.
  void Report(const PhotoProjectionReport& r) override {
    ++reports;
    report = r;
    cameras.assign(r.cameras, r.cameras + r.cameraCount);
    report.cameras = nullptr;
    report.timings = nullptr;
  }
  void Labels(int w, int h, const BMM_Color_64* pixels) override {
    width = w;
    height = h;
    // Copied because the labels are compared after the render. The cast makes the product size_t
    // instead of int.
    labels.assign(pixels, pixels + static_cast<std::size_t>(w) * h);
  }
  int reports = 0;
  PhotoProjectionReport report;
  std::vector<PhotoProjectionCamera> cameras;
  int width = 0, height = 0;
  std::vector<BMM_Color_64> labels;
};

class TestCameras : public IPhotoCameras {
 public:
  int Count() override { return static_cast<int>(cameras.size()); }
  // Lends a pointer that the vector keeps owning. The index isn't checked, so callers must stay
  // below Count().
  IPhotoCamera* Get(int i) override { return cameras[i].get(); }
  IPhotoProjectionSink* GetProjectionSink() override { return &sink; }
  std::vector<std::unique_ptr<TestCamera>> cameras;
  RecordingSink sink;
};

// Regroups the flat arrays: three floats per position, two per uv, three indices per face. Layout
// faces keep their own indices, so a vertex may have several uvs. Without a layout, channel 1 is
// left unset.
Mesh ToHostMesh(const TestMesh& m, bool withLayout) {
  std::vector<Point3> verts, uvs;
  std::vector<layout_test::Tri> faces, uvFaces;
  for (std::size_t i = 0; i < m.positions.size(); i += 3)
    verts.push_back({m.positions[i], m.positions[i + 1], m.positions[i + 2]});
  for (std::size_t i = 0; i < m.uvs.size(); i += 2) uvs.push_back({m.uvs[i], m.uvs[i + 1], 0});
  for (std::size_t f = 0; f < m.faces.size(); f += 3) {
    faces.push_back({static_cast<DWORD>(m.faces[f]), static_cast<DWORD>(m.faces[f + 1]),
                     static_cast<DWORD>(m.faces[f + 2])});
    uvFaces.push_back({static_cast<DWORD>(m.uvFaces[f]), static_cast<DWORD>(m.uvFaces[f + 1]),
                       static_cast<DWORD>(m.uvFaces[f + 2])});
  }
  Mesh mesh = layout_test::MakeMesh(verts, faces);
  if (withLayout) layout_test::SetChannel(mesh, 1, uvs, uvFaces);
  return mesh;
}

// A wall with a red box in front of it (two nodes), two cameras with photos and one
// without: the camera straight in front (0), the one from the right (1), one with no photo (2).
//        0            1
//        |          /
//     +-----+     /
//     | box |   /
//     +-----+ /
//   ===========  wall
TEST(ProjectFromCameras, TheBakeIsTheProjectionOfTheHostsPhotos) {
  TestMesh wall, box;
  // The wall's uvs fill the whole unit square, which is why all 64 x 64 texels are expected to
  // belong to it below.
  wall.AddQuadGrid({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, 0, 0, 1, 1, 4);
  // Seen from camera 0 at z = 6, the front face at z = 1.7 hides the wall out to 0.6 * 6 / 4.3,
  // about 0.84 each side of the centre.
  box.AddBox({-0.6, -0.6, 0.5}, {0.6, 0.6, 1.7});
  const std::vector<TexturedMesh> scene = {{&wall, SmoothTexture}, {&box, [](double, double) {
                                                                      return Colour{1, 0, 0};
                                                                    }}};
  TestCameras cameras;
  const Vec eyes[2] = {{0, 0, 6}, {5, 0, 4}};
  for (int c = 0; c < 3; ++c) {
    const CameraIntrinsics k = Pinhole(320, 320, 400);
    // Camera 2 wraps round to eyes[0], the same view as camera 0, so only its missing photo sets
    // it apart.
    const CameraPose pose = LookAt(eyes[c % 2], {0, 0, 0}, {0, 1, 0});
    layout_test::MemoryBitmap* photo = nullptr;
    if (c < 2) {
      const auto pixels = RenderPixels(scene, k, pose);
      photo = layout_test::MakeImage(320, 320, pixels);
    }
    cameras.cameras.push_back(std::make_unique<TestCamera>("camera " + std::to_string(c), k, pose, photo));
  }

  const int size = 64;
  // The first round is the control: same scene and cameras, with the setting off.
  for (bool project : {false, true}) {
    layout_test::ExtrasScene s(size, size);
    s.core.SetPhotoCameras(&cameras);
    s.u.settings.textureMapTriangles = 1;
    s.extras.settings.projectFromCameras = project ? 1 : 0;
    layout_test::SceneNode* wallNode = s.AddNode(ToHostMesh(wall, true), "wall");
    s.AddNode(ToHostMesh(box, false), "box");
    // The sink outlives both rounds, so it is emptied to make the report count belong to this
    // round alone.
    cameras.sink = {};
    s.Pick(wallNode);
    const layout_test::MemoryBitmap* image = s.Image();
    int opaque = 0, red = 0;
    for (int i = 0; i < size * size; ++i) {
      const BMM_Color_64 p = image->pixels()[i];
      opaque += p.a == 0xffff;
      // Nearly pure red can only come from the box's colour in a photo, so it marks texels painted
      // through the box.
      red += p.a == 0xffff && p.r > 0xe000 && p.g < 0x1000;
    }
    if (!project) {
      // The wall has no material: no bake, only the wireframe.
      EXPECT_EQ(cameras.sink.reports, 0);
      EXPECT_LT(opaque, size * size / 4);
      continue;
    }
    EXPECT_EQ(red, 0) << "the box node must hide the wall from camera 0";
    const RecordingSink& sink = cameras.sink;
    ASSERT_EQ(sink.reports, 1);
    EXPECT_EQ(opaque, sink.report.texels - sink.report.texelsUnseen);
    EXPECT_EQ(sink.report.texels, size * size);
    // Stops the test here on a mismatch, since the lines below index cameras 0 to 2.
    ASSERT_EQ(sink.report.cameraCount, 3);
    EXPECT_GT(sink.cameras[0].texels, 0);
    EXPECT_GT(sink.cameras[1].texels, 0);
    EXPECT_EQ(sink.cameras[2].texels, 0);
    // Each written texel is credited to exactly one camera, so the two counts add up to the opaque
    // texels.
    EXPECT_EQ(sink.cameras[0].texels + sink.cameras[1].texels, opaque);
    EXPECT_TRUE(sink.report.levelled);
    // The label image: each written texel in its camera's colour, the rest empty.
    ASSERT_EQ(sink.width, size);
    ASSERT_EQ(sink.height, size);
    int wrong = 0;
    for (int i = 0; i < size * size; ++i) {
      const BMM_Color_64 l = sink.labels[i];
      // A texel the projection left unwritten must have an empty label too.
      if (image->pixels()[i].a != 0xffff) {
        wrong += l.a != 0;
        continue;
      }
      bool known = false;
      // Camera 2's colour is left out on purpose: a label naming it counts as wrong.
      for (int c = 0; c < 2; ++c) {
        const auto colour = LabelColour(c);
        // Multiplying by 257 widens 8 bits to 16 exactly: 255 becomes 65535 and 128 becomes
        // 0x8080.
        known = known ||
                (l.r == colour[0] * 257 && l.g == colour[1] * 257 && l.b == colour[2] * 257 && l.a == 0xffff);
      }
      wrong += !known;
    }
    EXPECT_EQ(wrong, 0);
    // The report gives a colour for camera 2 as well, though it won no texels.
    for (int c = 0; c < 3; ++c) {
      const auto colour = LabelColour(c);
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(sink.cameras[c].colour[ch], colour[ch]);
    }
  }
}

}  // namespace
