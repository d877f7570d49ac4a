// Cameras JSON: a file of pinhole, orthographic and distorted cameras with the defaults
// filled in, a scene file's "cameras" relative to its folder, and faults named by element.
#include "standalone/cameras/camera_json.h"

#include <gtest/gtest.h>

#include "standalone/cameras/camera_test_files.h"

namespace standalone {
namespace {

// Each text is written into the test's own folder and read back through the public readers, so the
// path in every expected origin and message is the one handed to the reader. The first test
// follows accepted cameras field by field, the second covers a scene file's optional cameras and
// their folder, and the third runs a table of rejected texts. The fixture empties its folder
// before a test and removes it afterwards, so no test depends on another's files or on running
// order.
class CamerasJson : public testing::CameraFolder {};

TEST_F(CamerasJson, ReadsPinholeOrthographicAndDistortedCameras) {
  // The cameras differ in what they leave out and how they write it: the first omits "fy" and the
  // principal point, the second omits its name and gives R as three rows, the third has distortion
  // but no "model", the fourth names its model, and the last has no photo.
  const std::string path = Write("cams.json", R"({"cameras": [
    {"name": "front", "image": "front.png", "mask": "m/front.png", "width": 640, "height": 480,
     "fx": 500, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 5]},
    {"image": "photos/top.png", "width": 200, "height": 100, "ortho": [4, 2], "cx": 90,
     "R": [[1, 0, 0], [0, -1, 0], [0, 0, -1]], "t": [0.5, 0, 10]},
    {"name": "wide", "image": "wide.png", "width": 800, "height": 600, "fx": 400, "fy": 410, "cx": 401, "cy": 299,
     "k1": -0.1, "p2": 0.001, "R": [0, -1, 0, 1, 0, 0, 0, 0, 1], "t": [1, 2, 3]},
    {"name": "radial", "image": "r.png", "width": 8, "height": 6, "fx": 4, "model": "RADIAL", "k1": 0.1, "k2": 0.01,
     "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 1]},
    {"name": "no photo", "width": 8, "height": 6, "fx": 4, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 1]}
  ]})");
  std::vector<PhotoCameraSpec> c;
  std::string error;
  ASSERT_TRUE(ReadCamerasJson(path, &c, &error)) << error;
  // An assertion rather than an expectation, because the indexing below would run past the end of
  // a shorter vector.
  ASSERT_EQ(c.size(), 5u);

  EXPECT_EQ(c[0].name, "front");
  EXPECT_EQ(c[0].mask, "m/front.png");
  EXPECT_EQ(c[0].intrinsics.model, CameraModel::Pinhole);
  EXPECT_EQ(c[0].intrinsics.fy, 500) << "fy defaults to fx";
  // The image is 640 × 480, so its centre is 320, 240.
  EXPECT_EQ(c[0].intrinsics.cx, 320) << "the principal point defaults to the centre";
  EXPECT_EQ(c[0].intrinsics.cy, 240);
  EXPECT_EQ(c[0].pose.t[2], 5);
  EXPECT_EQ(c[0].baseFolder, "") << "looked up in the photo folders";
  EXPECT_EQ(c[0].origin, path + ": cameras[0]");

  EXPECT_EQ(c[1].name, "top.png") << "named after its photo";
  EXPECT_EQ(c[1].intrinsics.model, CameraModel::Orthographic);
  EXPECT_EQ(c[1].intrinsics.orthoWidth, 4);
  EXPECT_EQ(c[1].intrinsics.orthoHeight, 2);
  EXPECT_EQ(c[1].intrinsics.cx, 90);
  // Only "cx" was given for this 200 × 100 image, so "cy" still takes its own default, 100 / 2 =
  // 50: the two are filled in independently.
  EXPECT_EQ(c[1].intrinsics.cy, 50);
  // Entry 4 is row 1, column 1 of the row-major matrix. The diagonal 1, -1, -1 is a half turn
  // about x with determinant +1, so it counts as a rotation despite its negative entries.
  EXPECT_EQ(c[1].pose.R[4], -1) << "rows of three read row by row";
  EXPECT_EQ(c[1].pose.R[8], -1);

  EXPECT_EQ(c[2].intrinsics.model, CameraModel::OpenCV) << "distortion without a model";
  // EXPECT_EQ compares doubles exactly, so the parsed text has to give the very double that the
  // literal here does.
  EXPECT_EQ(c[2].intrinsics.k1, -0.1);
  EXPECT_EQ(c[2].intrinsics.k2, 0);
  EXPECT_EQ(c[2].intrinsics.p2, 0.001);
  EXPECT_EQ(c[2].intrinsics.fy, 410);
  // This R is not symmetric, so it tells the reading order: read column by column, entry 1 would
  // be +1.
  EXPECT_EQ(c[2].pose.R[1], -1);

  EXPECT_EQ(c[3].intrinsics.model, CameraModel::Radial);
  EXPECT_EQ(c[3].intrinsics.k2, 0.01);

  EXPECT_TRUE(c[4].image.empty()) << "a camera without a photo";
}

TEST_F(CamerasJson, AScenesCamerasAreRelativeToItsFolderAndOptional) {
  const std::string plain = Write("scene/plain.json", R"({"nodes": []})");
  const std::string with = Write("scene/with.json", R"({"nodes": [], "cameras": [
    {"image": "p.png", "width": 4, "height": 4, "fx": 2, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 1]}]})");
  // Starting with three elements shows that reading a scene without cameras empties the vector
  // instead of leaving it as it was.
  std::vector<PhotoCameraSpec> c(3);
  std::string error;
  ASSERT_TRUE(ReadSceneFileCameras(plain, &c, &error)) << error;
  EXPECT_TRUE(c.empty());
  ASSERT_TRUE(ReadSceneFileCameras(with, &c, &error)) << error;
  // The vector still comes from the call before, so a size of 1 is the result of this read alone.
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].baseFolder, Path("scene"));
  EXPECT_EQ(c[0].origin, with + ": cameras[0]");

  // A scene file named without a folder: its photos are in the current folder.
  ASSERT_TRUE(ParseCamerasJson(R"({"cameras": [{"image": "p.png", "width": 4, "height": 4, "fx": 2,
    "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 1]}]})", "with.json", false, &c, &error)) << error;
  // An empty baseFolder stands for no base at all, as for the cameras file above, so a bare scene
  // file name has to give "." to keep its photos relative to the scene.
  EXPECT_EQ(c[0].baseFolder, ".");
}

TEST_F(CamerasJson, FaultsAreNamedByElement) {
  // The members of a valid camera without the braces, so that a case can append one more member
  // and have a single fault. Where a case appends a second "fx" or adds "fy", the appended value
  // is the one expected in the complaint.
  const std::string ok = R"("width": 4, "height": 4, "fx": 2, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 1])";
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases = {
      {R"({"cameras": [{"height": 4, "fx": 2, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 1]}]})",
       "cameras[0]: \"width\" is missing"},
      {R"({"cameras": [{"width": 4, "height": 4, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 1]}]})",
       "cameras[0]: \"fx\" is missing: a camera has \"fx\" (and \"fy\"), or \"ortho\": [width, height]"},
      {R"({"cameras": [{"width": 70000, "height": 4, "fx": 2, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, 0, 1]}]})",
       "cameras[0].width: width 70000 out of range (1 to 65535)"},
      {R"({"cameras": [{"width": 4, "height": 4, "fx": 2, "R": [1, 0, 0, 0, 2, 0, 0, 0, 1], "t": [0, 0, 1]}]})",
       "cameras[0].R: not a rotation"},
      {R"({"cameras": [{"width": 4, "height": 4, "fx": 2, "R": [1, 0, 0, 0, -1, 0, 0, 0, 1], "t": [0, 0, 1]}]})",
       "cameras[0].R: not a rotation"},
      {R"({"cameras": [{"width": 4, "height": 4, "fx": 2, "R": [1, 0, 0, 0, 1, 0, 0, 0], "t": [0, 0, 1]}]})",
       "cameras[0].R: expected 9 numbers, found 8"},
      {R"({"cameras": [{"width": 4, "height": 4, "fx": 2, "R": [1, 0, 0, 0, 1, 0, 0, 0, 1], "t": [0, "a", 1]}]})",
       "cameras[0].t[1]: expected a number, found a string"},
      {R"({"cameras": [{)" + ok + R"(}, {)" + ok + R"(, "fx": -1}]})", "cameras[1].fx: must be positive"},
      {R"({"cameras": [{)" + ok + R"(, "ortho": [1, 1]}]})",
       "cameras[0].ortho: an orthographic camera has no \"fx\", \"fy\" or \"model\""},
      {R"({"cameras": [{)" + ok + R"(, "model": "FOV"}]})", "cameras[0].model: camera model FOV is not read: undistort the photos first"},
      {R"({"cameras": [{)" + ok + R"(, "model": "PINHOLE", "k1": 0.1}]})", "cameras[0].k1: PINHOLE has no k1"},
      // A model of one focal length given two different ones.
      {R"({"cameras": [{)" + ok + R"(, "model": "SIMPLE_RADIAL", "fy": 3}]})",
       "cameras[0].fy: SIMPLE_RADIAL has one focal length"},
      {R"({"cameras": [{)" + ok + R"(, "mask": "m.png"}]})", "cameras[0].mask: a mask without an \"image\""},
      {R"({"cameras": {}})", "cameras: expected an array, found an object"},
      {R"({"nodes": []})", "top level: expected an array of cameras, or an object with \"cameras\": [...]"},
      {"{\"cameras\": [\n{\"width\": 4,,}]}", "not valid JSON: [json.exception.parse_error.101] parse error at line 2"},
  };
  for (const Case& c : cases) {
    // Every case reuses one file name; opening the stream for writing truncates the file, so
    // nothing of the previous text remains.
    const std::string path = Write("bad.json", c.text);
    std::vector<PhotoCameraSpec> cameras;
    std::string error;
    EXPECT_FALSE(ReadCamerasJson(path, &cameras, &error)) << c.text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The wording after the expected part, such as the JSON parser's own details, stays free.
    EXPECT_EQ(error.rfind(path + ": " + c.message, 0), 0u) << "got: " << error;
  }
}

}  // namespace
}  // namespace standalone
