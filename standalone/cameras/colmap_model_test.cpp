// COLMAP models: one model of the five camera models in text and in binary (the same cameras
// from both), the binary files preferred, and damaged files of each kind told by file and
// line or byte.
#include "standalone/cameras/colmap_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "standalone/cameras/camera_test_files.h"

namespace standalone {
namespace {

using testing::Bytes;

// Each test writes its model files with Write under a short relative path and hands the reader the
// same path through Path, which is also how the expected error texts get their file names.
class ColmapModel : public testing::CameraFolder {};

// Five cameras, one per model, and five images using them out of order; image 2's name has a
// folder and a space, image 4 has no 2-D points (an empty line).
const char* kCamerasTxt = R"(# Camera list with one line of data per camera:
#   CAMERA_ID, MODEL, WIDTH, HEIGHT, PARAMS[]
# Number of cameras: 5
1 SIMPLE_PINHOLE 640 480 500 320 240
2 PINHOLE 640 480 500 510 321 241

3 SIMPLE_RADIAL 800 600 600 400 300 -0.05
7 RADIAL 800 600 610 401 301 -0.04 0.01
9 OPENCV 1024 768 700 710 512 384 -0.1 0.02 0.001 -0.002
)";
// Image 5 has the quaternion (2, 0, 0, 0), which is not of unit length and must still give the
// identity rotation. The blank line after image 4 is its points line, not a gap between records;
// taking it out would make image 6 stand where points belong.
const char* kImagesTxt = R"(# Image list with two lines of data per image:
#   IMAGE_ID, QW, QX, QY, QZ, TX, TY, TZ, CAMERA_ID, NAME
#   POINTS2D[] as (X, Y, POINT3D_ID)
1 1 0 0 0 0.5 -0.25 4 9 front.png
100.5 200.5 -1 10 20 3
2 0.7071067811865476 0 0 0.7071067811865476 1 2 3 1 left/side one.png
1 2 3
5 2 0 0 0 0 0 1 3 back.png
4 4 4 5 5 5
4 1 0 0 0 0 0 2 7 top.png

6 1 0 0 0 0 0 3 2 bottom.png
1e2 -2.5e1 -1
)";

struct Expected {
  std::string name;
  CameraModel model;
  int width, height;
  double fx, fy, cx, cy, k1, k2, p1, p2;
  double R[9], t[3];
};

const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// The rotation of image 2's quaternion, w = z = 0.7071: the diagonal terms 1 - 2z² come to 0 and
// the terms 2wz to 1, with the minus sign in the first row.
const double Z90[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn about z
// Rows follow the images file, ids 1, 2, 5, 4, 6, so a reader that sorted by id would fail here.
// Models with one focal length expect it in both fx and fy.
const std::vector<Expected> kExpected = {
    {"front.png", CameraModel::OpenCV, 1024, 768, 700, 710, 512, 384, -0.1, 0.02, 0.001, -0.002, {}, {0.5, -0.25, 4}},
    {"left/side one.png", CameraModel::SimplePinhole, 640, 480, 500, 500, 320, 240, 0, 0, 0, 0, {}, {1, 2, 3}},
    {"back.png", CameraModel::SimpleRadial, 800, 600, 600, 600, 400, 300, -0.05, 0, 0, 0, {}, {0, 0, 1}},
    {"top.png", CameraModel::Radial, 800, 600, 610, 610, 401, 301, -0.04, 0.01, 0, 0, {}, {0, 0, 2}},
    {"bottom.png", CameraModel::Pinhole, 640, 480, 500, 510, 321, 241, 0, 0, 0, 0, {}, {0, 0, 3}},
};

// Shared by the text and binary tests, so both forms are held to the same values. The size check
// must come first and end the function, because the loop indexes kExpected by the position in
// `got`.
void ExpectCameras(const std::vector<PhotoCameraSpec>& got, const std::string& form) {
  ASSERT_EQ(got.size(), kExpected.size()) << form;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Expected& e = kExpected[i];
    const PhotoCameraSpec& s = got[i];
    const CameraIntrinsics& k = s.intrinsics;
    SCOPED_TRACE(form + " image " + e.name);
    EXPECT_EQ(s.name, e.name);
    EXPECT_EQ(s.image, e.name);
    EXPECT_EQ(k.model, e.model);
    EXPECT_EQ(k.width, e.width);
    EXPECT_EQ(k.height, e.height);
    const double lens[8] = {k.fx, k.fy, k.cx, k.cy, k.k1, k.k2, k.p1, k.p2};
    const double want[8] = {e.fx, e.fy, e.cx, e.cy, e.k1, e.k2, e.p1, e.p2};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(lens[j], want[j]) << "lens value " << j;
    // Only the second image is turned; a row added before it or another rotated image needs this
    // choice changed.
    const double* R = i == 1 ? Z90 : I;
    // The rotation is computed from the quaternion and may be off by rounding, hence the
    // tolerance. Lens values and translations are only carried over, so they must match exactly.
    for (int j = 0; j < 9; ++j) EXPECT_NEAR(s.pose.R[j], R[j], 1e-15) << "R " << j;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(s.pose.t[j], e.t[j]) << "t " << j;
  }
}

// The same model as kCamerasTxt and kImagesTxt in COLMAP's binary layout.
Bytes CamerasBin() {
  Bytes b;
  // A 64-bit count, then for each camera a 32-bit id, a 32-bit model number, 64-bit width and
  // height, and the parameters as doubles. No parameter count is stored; the model number decides
  // how many doubles follow. Camera 1 takes 4 + 4 + 8 + 8 + 3 · 8 = 48 bytes.
  b.Put<std::uint64_t>(5);
  b.Put<std::uint32_t>(1).Put<std::int32_t>(0).Put<std::uint64_t>(640).Put<std::uint64_t>(480);
  for (double p : {500.0, 320.0, 240.0}) b.Put(p);
  b.Put<std::uint32_t>(2).Put<std::int32_t>(1).Put<std::uint64_t>(640).Put<std::uint64_t>(480);
  for (double p : {500.0, 510.0, 321.0, 241.0}) b.Put(p);
  b.Put<std::uint32_t>(3).Put<std::int32_t>(2).Put<std::uint64_t>(800).Put<std::uint64_t>(600);
  for (double p : {600.0, 400.0, 300.0, -0.05}) b.Put(p);
  b.Put<std::uint32_t>(7).Put<std::int32_t>(3).Put<std::uint64_t>(800).Put<std::uint64_t>(600);
  for (double p : {610.0, 401.0, 301.0, -0.04, 0.01}) b.Put(p);
  b.Put<std::uint32_t>(9).Put<std::int32_t>(4).Put<std::uint64_t>(1024).Put<std::uint64_t>(768);
  for (double p : {700.0, 710.0, 512.0, 384.0, -0.1, 0.02, 0.001, -0.002}) b.Put(p);
  return b;
}

// Appends one image record. `qt` is the quaternion, w first, followed by the translation, seven
// doubles in all. The id and camera are written with the width of their parameter types, so
// changing those types would shift every later byte.
void PutImage(Bytes& b, std::uint32_t id, std::vector<double> qt, std::uint32_t camera, const std::string& name,
              int points) {
  b.Put(id);
  for (double v : qt) b.Put(v);
  b.Put(camera).Name(name).Put<std::uint64_t>(static_cast<std::uint64_t>(points));
  // Each point is 24 bytes: x, y and a 64-bit point id. All bits set is the binary counterpart of
  // the -1 in the text file, a 2-D point without a 3-D point.
  for (int p = 0; p < points; ++p) b.Put(1.5).Put(2.5).Put<std::uint64_t>(~0ULL);
}

Bytes ImagesBin() {
  Bytes b;
  b.Put<std::uint64_t>(5);
  // The same digits as in kImagesTxt, so both forms start from the same double.
  const double h = 0.7071067811865476;
  PutImage(b, 1, {1, 0, 0, 0, 0.5, -0.25, 4}, 9, "front.png", 2);
  PutImage(b, 2, {h, 0, 0, h, 1, 2, 3}, 1, "left/side one.png", 1);
  PutImage(b, 5, {2, 0, 0, 0, 0, 0, 1}, 3, "back.png", 2);
  PutImage(b, 4, {1, 0, 0, 0, 0, 0, 2}, 7, "top.png", 0);
  PutImage(b, 6, {1, 0, 0, 0, 0, 0, 3}, 2, "bottom.png", 1);
  return b;
}

TEST_F(ColmapModel, ReadsEachCameraModelFromText) {
  Write("sparse/cameras.txt", kCamerasTxt);
  Write("sparse/images.txt", kImagesTxt);
  std::vector<PhotoCameraSpec> cameras;
  std::string error;
  ASSERT_TRUE(ReadColmapModel(Path("sparse"), &cameras, &error)) << error;
  ExpectCameras(cameras, "text");
  EXPECT_EQ(cameras[2].origin, Path("sparse/images.txt") + ":8");
}

TEST_F(ColmapModel, ReadsTheSameCamerasFromBinaryAndPrefersIt) {
  Write("sparse/cameras.bin", CamerasBin().str());
  Write("sparse/images.bin", ImagesBin().str());
  // Text files beside them that say something else are not read.
  Write("sparse/cameras.txt", "1 PINHOLE 1 1 1 1 1 1\n");
  Write("sparse/images.txt", "1 1 0 0 0 0 0 0 1 other.png\n\n");
  std::vector<PhotoCameraSpec> cameras;
  std::string error;
  ASSERT_TRUE(ReadColmapModel(Path("sparse"), &cameras, &error)) << error;
  // Had the text pair been read, a single camera named other.png would come back and the size
  // check would fail.
  ExpectCameras(cameras, "binary");
}

// Ids are 32-bit in the format: the largest one reads, in both files.
TEST_F(ColmapModel, TheLargestIdsRead) {
  // 4294967295 is 2^32 - 1, which a signed 32-bit id could not hold. One more is refused, as the
  // damaged text cases below show.
  Write("m/cameras.txt", "4294967295 PINHOLE 640 480 500 500 320 240\n");
  Write("m/images.txt", "4294967295 1 0 0 0 0 0 0 4294967295 a.png\n\n");
  std::vector<PhotoCameraSpec> cameras;
  std::string error;
  ASSERT_TRUE(ReadColmapModel(Path("m"), &cameras, &error)) << error;
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].image, "a.png");
}

// One broken file; the test's loop supplies a good one for the other half of the pair, so the
// complaint can only come from `text`.
struct Damage {
  const char* file;  // cameras.txt or images.txt: replaced by `text`
  std::string text;
  std::string message;  // what the error says after the file's path
};

TEST_F(ColmapModel, DamagedTextNamesTheFileAndLine) {
  const std::vector<Damage> cases = {
      {"cameras.txt", "1 PINHOLE 640 480 500 500 320\n", "cameras.txt:1: PINHOLE takes 4 parameters, found 3"},
      {"cameras.txt", "# fisheye\n1 OPENCV_FISHEYE 640 480 1 2 3 4 5 6 7 8\n",
       "cameras.txt:2: camera model OPENCV_FISHEYE is not read: undistort the photos first"},
      {"cameras.txt", "1 BROWN 640 480 1 2 3\n", "cameras.txt:1: unknown camera model \"BROWN\""},
      {"cameras.txt", "1 PINHOLE 640 480 500 500 320 2x40\n", "cameras.txt:1: parameter \"2x40\" is not a finite number"},
      {"cameras.txt", "1 PINHOLE 0 480 500 500 320 240\n", "cameras.txt:1: image size 0 x 480 out of range"},
      {"cameras.txt", "1 PINHOLE 640 480 -5 500 320 240\n", "cameras.txt:1: focal length not positive"},
      {"cameras.txt", "1 PINHOLE 640 480 5 5 3 2\n1 PINHOLE 640 480 5 5 3 2\n", "cameras.txt:2: camera 1 is defined twice"},
      {"cameras.txt", "-1 PINHOLE 640 480 5 5 3 2\n", "cameras.txt:1: camera id \"-1\" is not a whole number"},
      {"cameras.txt", "4294967296 PINHOLE 640 480 5 5 3 2\n",
       "cameras.txt:1: camera id 4294967296 out of range (at most 4294967295)"},
      {"images.txt", "1 1 0 0 0 0 0 0 5 a.png\n\n", "images.txt:1: camera 5 is not in"},
      {"images.txt", "\n\n1 1 0 0 0 0 0 0 1\n", "images.txt:3: expected IMAGE_ID QW QX QY QZ TX TY TZ CAMERA_ID NAME"},
      {"images.txt", "1 0 0 0 0 0 0 0 1 a.png\n\n", "images.txt:1: the quaternion has length 0"},
      {"images.txt", "1 1 0 0 0 nan 0 0 1 a.png\n\n", "images.txt:1: translation \"nan\" is not a finite number"},
      // The 2-D points lines left out: the second image stands where points belong.
      {"images.txt", "1 1 0 0 0 0 0 0 1 a.png\n2 1 0 0 0 0 0 0 1 b.png\n",
       "images.txt:2: expected the image's 2-D points (X Y POINT3D_ID ...) on the line after it"},
  };
  for (const Damage& d : cases) {
    Write("m/cameras.txt", std::string(d.file) == "cameras.txt" ? d.text : "1 PINHOLE 640 480 500 500 320 240\n");
    Write("m/images.txt", std::string(d.file) == "images.txt" ? d.text : "1 1 0 0 0 0 0 0 1 a.png\n\n");
    // Starts with one element, so that a reader clearing or filling the output before it fails
    // would be noticed.
    std::vector<PhotoCameraSpec> cameras(1);
    std::string error;
    EXPECT_FALSE(ReadColmapModel(Path("m"), &cameras, &error)) << d.text;
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the path and message.
    EXPECT_EQ(error.rfind(Path("m/") + d.message, 0), 0u) << "got: " << error;
    EXPECT_EQ(cameras.size(), 1u) << "the output is untouched on failure";
  }
}

// A name is read up to its zero byte, at most 4096 characters: a name of exactly 4096 reads,
// one character more is damage.
TEST_F(ColmapModel, BinaryNamesUpToTheirLimitRead) {
  // 4092 + 4 characters make exactly 4096; the second name in the loop has 4097.
  const std::string longest = std::string(4092, 'n') + ".png";
  for (const std::string& name : {longest, "n" + longest}) {
    Bytes one;
    one.Put<std::uint64_t>(1);
    PutImage(one, 1, {1, 0, 0, 0, 0, 0, 0}, 1, name, 0);
    Write("n/cameras.bin", CamerasBin().str());
    Write("n/images.bin", one.str());
    std::vector<PhotoCameraSpec> specs;
    std::string error;
    const bool read = ReadColmapModel(Path("n"), &specs, &error);
    if (name.size() == 4096) {
      ASSERT_TRUE(read) << error;
      ASSERT_EQ(specs.size(), 1u);
      EXPECT_EQ(specs[0].image, name);
    } else {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find("name runs past 4096 characters without its end"), std::string::npos) << error;
    }
  }
}

TEST_F(ColmapModel, DamagedBinaryNamesTheFileAndByte) {
  const std::string cameras = CamerasBin().str(), images = ImagesBin().str();
  // Model number 5 is the first one past the five that are read. It stands at byte 12, after the
  // 8-byte count and the 4-byte camera id, and that is the offset the error must give.
  Bytes fisheye;
  fisheye.Put<std::uint64_t>(1).Put<std::uint32_t>(1).Put<std::int32_t>(5).Put<std::uint64_t>(64).Put<std::uint64_t>(48);
  for (int i = 0; i < 8; ++i) fisheye.Put(1.0);
  // A count of 2^60 with nothing behind it has to fail at the first absent camera, not in an
  // attempt to make room for them all.
  Bytes huge;
  huge.Put<std::uint64_t>(1ULL << 60);
  Bytes oneImage;  // 8 + 68 + "a.png\0" + 8 + 2 · 24 = 138 bytes
  oneImage.Put<std::uint64_t>(1);
  PutImage(oneImage, 1, {1, 0, 0, 0, 0, 0, 0}, 1, "a.png", 2);
  const std::string one = oneImage.str();
  // CamerasBin has the ids 1, 2, 3, 7 and 9, so camera 4 is well formed but absent.
  Bytes unknownCamera;
  unknownCamera.Put<std::uint64_t>(1);
  PutImage(unknownCamera, 1, {1, 0, 0, 0, 0, 0, 0}, 4, "a.png", 0);
  struct Case {
    const char* file;
    std::string bytes;
    std::string message;
  };
  // For a cut number the offset is where that number starts: with 50 bytes left, the quaternion
  // ends at 8 + 4 + 4 · 8 = 44 and the first translation value, bytes 44 to 51, is incomplete. A
  // cut name is reported at the end of the data, byte 75, and cut points at their count, byte 78,
  // right after the name's zero byte.
  const std::vector<Case> cases = {
      {"cameras.bin", cameras.substr(0, 5), "cameras.bin: byte 0: the file ends inside the camera count"},
      {"cameras.bin", cameras.substr(0, cameras.size() - 3), "the file ends inside camera 5 of 5"},
      {"cameras.bin", huge.str(), "cameras.bin: byte 8: the file ends inside camera 1 of 1152921504606846976"},
      {"cameras.bin", fisheye.str(), "cameras.bin: byte 12: camera 1 of 1: camera model OPENCV_FISHEYE is not read"},
      {"images.bin", images.substr(0, 20), "images.bin: byte 20: the file ends inside image 1 of 5"},
      {"images.bin", one.substr(0, 50), "images.bin: byte 44: the file ends inside image 1 of 1"},
      {"images.bin", one.substr(0, 75), "images.bin: byte 75: the file ends inside image 1 of 1's name"},
      {"images.bin", one.substr(0, one.size() - 10), "images.bin: byte 78: the file ends inside image 1 of 1's 2-D points"},
      {"images.bin", images + "xx", "bytes after the last image"},
      {"images.bin", unknownCamera.str(), "images.bin: byte 68: image 1 of 1: camera 4 is not in"},
  };
  for (const Case& c : cases) {
    Write("b/cameras.bin", std::string(c.file) == "cameras.bin" ? c.bytes : cameras);
    Write("b/images.bin", std::string(c.file) == "images.bin" ? c.bytes : images);
    std::vector<PhotoCameraSpec> specs;
    std::string error;
    EXPECT_FALSE(ReadColmapModel(Path("b"), &specs, &error));
    // The message may stand anywhere in the error, as some cases leave out the byte offset; the
    // next check ties the error to the right file.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
    EXPECT_EQ(error.rfind(Path("b/") + c.file, 0), 0u) << "names the file: " << error;
    EXPECT_TRUE(specs.empty());
  }
}

TEST_F(ColmapModel, AFolderWithoutAModelIsNamed) {
  // Only half of the text pair is written, which must be reported as no model at all, not as a
  // missing images file.
  Write("half/cameras.txt", kCamerasTxt);
  std::vector<PhotoCameraSpec> cameras;
  std::string error;
  EXPECT_FALSE(ReadColmapModel(Path("half"), &cameras, &error));
  EXPECT_EQ(error, Path("half") + ": not a COLMAP model: expected cameras.bin and images.bin, or cameras.txt and images.txt");
}

}  // namespace
}  // namespace standalone
