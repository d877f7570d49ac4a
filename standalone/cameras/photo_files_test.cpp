// Photos of the cameras: where they are looked for, 8- and 16-bit photos decoded with their
// alpha and masks, a camera without a photo left out, and missing, unreadable or wrongly
// sized photos told with the camera and the file. The whole load from a COLMAP project.
#include "standalone/cameras/photo_files.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "standalone/cameras/camera_test_files.h"
#include "standalone/cameras/isolated_photos.h"
#include "standalone/cameras/load_cameras.h"

namespace standalone {
namespace {

// Exercises the way from camera specs to decoded photos, on small files written into the fixture's
// folder. The early tests take the steps one by one: which folders are searched, which file is
// picked, what its pixels become and which message a bad file gives. The later ones run the same
// specs through LoadPhotos and LoadPhotosIsolated and expect equal results, then load whole
// projects through LoadCameras. Image sizes must agree with the intrinsics in the specs, because a
// mismatch is itself one of the tested failures.
class PhotoFiles : public testing::CameraFolder {};

// The default 4 x 3 is the size most images here are written with; a test using another width has
// to pass it. The origin text comes back in the error messages, in brackets after the camera's
// name.
PhotoCameraSpec Camera(const std::string& name, const std::string& image, int w = 4, int h = 3) {
  PhotoCameraSpec s;
  s.name = name;
  s.image = image;
  s.intrinsics.width = w;
  s.intrinsics.height = h;
  s.intrinsics.fx = s.intrinsics.fy = 2;
  s.origin = "cams.json: " + name;
  return s;
}

TEST_F(PhotoFiles, FoldersBesideTheCamerasThenImagesOrThePhotosFolder) {
  EXPECT_EQ(PhotoFolders(Path("project/sparse"), ""),
            (std::vector<std::string>{Path("project"), Path("project/images")}));
  // A trailing slash must not change the answer, although the plain parent of a path ending in a
  // slash is that same folder.
  EXPECT_EQ(PhotoFolders(Path("project/sparse/"), ""),
            (std::vector<std::string>{Path("project"), Path("project/images")}));
  EXPECT_EQ(PhotoFolders(Path("shoot/cams.json"), ""), (std::vector<std::string>{Path("shoot"), Path("shoot/images")}));
  // A photos folder given explicitly replaces both default folders instead of joining them.
  EXPECT_EQ(PhotoFolders(Path("shoot/cams.json"), "elsewhere"), (std::vector<std::string>{"elsewhere"}));

  WriteImage("a/images/x.png", 1, 1);
  WriteImage("a/y.png", 1, 1);
  WriteImage("a/images/y.png", 1, 1);
  const std::vector<std::string> folders = {Path("a"), Path("a/images")};
  std::vector<std::string> tried;
  // The list of tried paths includes the one that was found, so a hit in the second folder leaves
  // two entries.
  EXPECT_EQ(FindPhoto("x.png", Camera("c", "x.png"), folders, &tried), Path("a/images/x.png"));
  EXPECT_EQ(tried, (std::vector<std::string>{Path("a/x.png"), Path("a/images/x.png")}));
  EXPECT_EQ(FindPhoto("y.png", Camera("c", "y.png"), folders, &tried), Path("a/y.png")) << "beside comes first";
  EXPECT_EQ(FindPhoto(Path("a/y.png"), Camera("c", ""), {}, &tried), Path("a/y.png")) << "absolute";
  // Emptied so that the size checked below counts the paths of this search alone.
  tried.clear();
  EXPECT_EQ(FindPhoto("z.png", Camera("c", "z.png"), folders, &tried), "");
  EXPECT_EQ(tried.size(), 2u);
}

TEST_F(PhotoFiles, DecodesEachPhotoWithItsAlphaAndMask) {
  WriteImage("sixteen.png", 4, 3, 11);                 // 16 bits kept
  WriteImage("eight.tga", 4, 3, 0, 0x8080);            // 8 bits, scaled by 257 when read
  WriteImage("mask.png", 4, 3);
  // The camera without a photo stands in the middle, so leaving it out shifts the next one: spec 2
  // becomes camera 1 of the set.
  std::vector<PhotoCameraSpec> specs = {Camera("a", "sixteen.png"), Camera("none", ""), Camera("b", "eight.tga")};
  specs[2].mask = "mask.png";
  PhotoCameraSet set;
  std::string error;
  int reported = 0;
  // The total is 2 although three specs are given and three image files are read: neither a camera
  // without a photo nor a mask counts as a step. Keeping the maximum avoids relying on the order
  // of the calls.
  ASSERT_TRUE(LoadPhotos(specs, {folder_.string()}, &set, &error, [&](int done, int total) {
    EXPECT_EQ(total, 2);
    reported = std::max(reported, done);
  })) << error;
  EXPECT_EQ(reported, 2);
  ASSERT_EQ(set.Count(), 2) << "the camera without a photo is left out";
  EXPECT_STREQ(set.Get(0)->GetName(), "a");
  EXPECT_STREQ(set.Get(1)->GetName(), "b");
  EXPECT_EQ(set.Get(2), nullptr);
  BMM_Color_64 p;
  ASSERT_EQ(set.Get(0)->GetPhoto()->GetPixels(3, 2, 1, &p), 1);
  // Neither 3011 nor 2000 is a multiple of 257, so these values could not come out of an 8-bit
  // image scaled up; they show that all 16 bits were kept.
  EXPECT_EQ(p, (BMM_Color_64{3011, 2000, 7 * 257, 0xFFFF}));
  EXPECT_EQ(set.Get(0)->GetMask(), nullptr);
  ASSERT_EQ(set.Get(1)->GetPhoto()->GetPixels(0, 0, 1, &p), 1);
  // 0x8080 is 128 * 257, so it passes through 8 bits without loss, as does the blue 7 * 257.
  EXPECT_EQ(p.a, 0x8080) << "the photo's alpha is kept";
  EXPECT_EQ(p.b, 7 * 257);
  ASSERT_NE(set.Get(1)->GetMask(), nullptr);
  EXPECT_EQ(set.Get(1)->GetMask()->Width(), 4);
}

TEST_F(PhotoFiles, PhotosThatCannotBeUsedAreNamed) {
  WriteImage("small.png", 2, 2);
  WriteImage("right.png", 4, 3);
  WriteImage("short.png", 4, 2);  // the camera's width, one row short
  // The bytes start with the genuine PNG signature, so the file is recognised as a PNG and fails
  // only when its contents are decoded.
  Write("broken.png", "\x89PNG\r\n\x1a\n but not really");
  struct Case {
    PhotoCameraSpec info;
    std::string message;
  };
  // The photo has the right size here, so the mask alone can cause the failure.
  PhotoCameraSpec masked = Camera("m", "right.png");
  masked.mask = "small.png";
  const std::vector<Case> cases = {
      {Camera("lost", "lost.png"), "camera \"lost\" (cams.json: lost): photo \"lost.png\" not found (looked for " +
                                       Path("lost.png") + ")"},
      {Camera("small", "small.png"), "camera \"small\" (cams.json: small): photo \"" + Path("small.png") +
                                         "\" is 2 x 2, the camera's is 4 x 3"},
      {masked, "camera \"m\" (cams.json: m): mask \"" + Path("small.png") + "\" is 2 x 2, the camera's is 4 x 3"},
      {Camera("short", "short.png"), "camera \"short\" (cams.json: short): photo \"" + Path("short.png") +
                                         "\" is 4 x 2, the camera's is 4 x 3"},
      {Camera("broken", "broken.png"), "camera \"broken\" (cams.json: broken): \"" + Path("broken.png") + "\": damaged PNG"},
  };
  for (const Case& c : cases) {
    // The failing camera after a good one, and another good one after it: nothing is added.
    PhotoCameraSet set;
    std::string error;
    EXPECT_FALSE(LoadPhotos({Camera("good", "right.png"), c.info, Camera("good 2", "right.png")}, {folder_.string()},
                            &set, &error));
    // Looking for the message at position 0 only makes this a prefix test; further text may follow
    // it.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    EXPECT_EQ(set.Count(), 0);
  }
}

// Decoded in a child process: the same pixels, masks and names as in this one, and the
// child's failure told as the same message.
TEST_F(PhotoFiles, DecodingInAChildGivesTheSamePhotos) {
  WriteImage("sixteen.png", 5, 3, 11);
  WriteImage("eight.tga", 5, 3, 0, 0x8080);
  WriteImage("mask.png", 5, 3, 3);
  std::vector<PhotoCameraSpec> specs = {Camera("a", "sixteen.png", 5), Camera("none", ""), Camera("b", "eight.tga", 5)};
  specs[2].mask = "mask.png";
  PhotoCameraSet here, there;
  std::string error;
  ASSERT_TRUE(LoadPhotos(specs, {folder_.string()}, &here, &error)) << error;
  ASSERT_TRUE(LoadPhotosIsolated(specs, {folder_.string()}, {}, &there, &error)) << error;
  ASSERT_EQ(there.Count(), here.Count());
  for (int i = 0; i < here.Count(); ++i) {
    EXPECT_STREQ(there.Get(i)->GetName(), here.Get(i)->GetName());
    for (const bool mask : {false, true}) {
      Bitmap* a = mask ? here.Get(i)->GetMask() : here.Get(i)->GetPhoto();
      Bitmap* b = mask ? there.Get(i)->GetMask() : there.Get(i)->GetPhoto();
      // Both must be null or both present; the loop then tests only the first pointer before using
      // the two.
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (!a) continue;
      for (int y = 0; y < 3; ++y) {
        BMM_Color_64 ra[5], rb[5];
        ASSERT_EQ(a->GetPixels(0, y, 5, ra), 5);
        ASSERT_EQ(b->GetPixels(0, y, 5, rb), 5);
        for (int x = 0; x < 5; ++x) EXPECT_EQ(ra[x], rb[x]) << i << (mask ? " mask" : " photo") << " at " << x << ", " << y;
      }
    }
  }
  // With another thread running the photos are decoded in this process: the same again.
  {
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    // This thread sleeps until told to stop, so it is certain to exist while the photos are
    // loaded. The predicate covers spurious wake-ups and a notification sent before the wait
    // begins.
    std::thread other([&] {
      std::unique_lock<std::mutex> hold(lock);
      wake.wait(hold, [&] { return done; });
    });
    PhotoCameraSet threaded;
    // An EXPECT and not an ASSERT: returning here would destroy a thread that is still joinable,
    // which terminates the program.
    EXPECT_TRUE(LoadPhotosIsolated(specs, {folder_.string()}, {}, &threaded, &error)) << error;
    {
      // Changing the flag under the lock keeps the change from falling between the waiter's test
      // and its sleep, where the notification would be lost.
      std::lock_guard<std::mutex> hold(lock);
      done = true;
    }
    wake.notify_one();
    other.join();
    ASSERT_EQ(threaded.Count(), here.Count());
    BMM_Color_64 a, b;
    here.Get(1)->GetPhoto()->GetPixels(4, 2, 1, &a);
    threaded.Get(1)->GetPhoto()->GetPixels(4, 2, 1, &b);
    EXPECT_EQ(a, b);
  }
  const std::vector<PhotoCameraSpec> lost = {Camera("lost", "lost.png")};
  std::string inProcess, inChild;
  EXPECT_FALSE(LoadPhotos(lost, {folder_.string()}, &here, &inProcess));
  // The set still holds the two cameras of the earlier load, so the count checked below shows that
  // a failed load neither adds nor removes any.
  EXPECT_FALSE(LoadPhotosIsolated(lost, {folder_.string()}, {}, &there, &inChild));
  EXPECT_EQ(inChild, inProcess);
  EXPECT_EQ(there.Count(), 2) << "nothing added on failure";
}

// project/sparse/{cameras,images}.txt with the photos in project/images, moved by a scale of 2.
TEST_F(PhotoFiles, LoadsAColmapProjectIntoTheModelsWorld) {
  Write("project/sparse/cameras.txt", "1 PINHOLE 4 3 2 2 2 1.5\n");
  // Both images have the identity rotation and use camera 1, with translations (0, 0, 5) and (1,
  // 0, 5). The blank line after each is its empty list of points.
  Write("project/sparse/images.txt", "1 1 0 0 0 0 0 5 1 one.png\n\n2 1 0 0 0 1 0 5 1 two.png\n\n");
  WriteImage("project/images/one.png", 4, 3);
  WriteImage("project/images/two.png", 4, 3);
  Write("scale.txt", "2 0 0 0\n0 2 0 0\n0 0 2 0\n0 0 0 1\n");
  PhotoCameraSet set;
  std::string error;
  for (const bool isolated : {false, true}) {
    CameraSource source;
    source.camerasPath = Path("project/sparse");
    source.transformPath = Path("scale.txt");
    source.isolated = isolated;
    PhotoCameraSet loaded;
    ASSERT_TRUE(LoadCameras(source, "model.obj", &loaded, &error)) << error;
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_STREQ(loaded.Get(1)->GetName(), "two.png");
    // Scaling the world by 2 doubles the translation (1, 0, 5) to (2, 0, 10).
    EXPECT_EQ(loaded.Get(1)->GetPose().t[0], 2);
    EXPECT_EQ(loaded.Get(1)->GetPose().t[2], 10);
  }

  // A cameras file that gives no photo at all is refused; a scene without cameras has none.
  const std::string empty = Write("none.json", "[]");
  CameraSource none0;
  none0.camerasPath = empty;
  EXPECT_FALSE(LoadCameras(none0, "model.obj", &set, &error));
  EXPECT_EQ(error, empty + ": holds no camera");
  PhotoCameraSet none;
  EXPECT_TRUE(LoadCameras({}, Write("scene.json", R"({"nodes": []})"), &none, &error)) << error;
  EXPECT_EQ(none.Count(), 0);
}

}  // namespace
}  // namespace standalone
