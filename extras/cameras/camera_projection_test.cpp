// The camera projection on small scenes whose photos the test renderer makes: occlusion by
// another object, faces and texels no camera sees, the best view, exposure levelling,
// accuracy against the true texture, and the same bytes for any number of threads.
#include "extras/cameras/camera_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "extras/cameras/projection_test_support.h"
#include "tests/thread_count.h"

namespace {

using namespace projection_test;

// The true colour of layout texel (i, j) of a w x h image on the 16-bit scale.
Colour TexelTruth(const Texture& texture, int i, int j, int w, int h) {
  return texture((i + 0.5) / w, 1 - (j + 0.5) / h);
}

struct Projected {
  std::vector<std::uint16_t> image;
  ProjectionResult result;
};

Projected Project(const TestMesh& mesh, const std::vector<const TestMesh*>& occluders,
                  const std::vector<ProjectionPhoto>& photos, int w, int h,
                  const ProjectionSettings& settings = {}) {
  std::vector<WorldTriangles> worlds;
  for (const TestMesh* m : occluders) worlds.push_back(m->World());
  ProjectionInput in;
  in.mesh = mesh.Layout();
  in.occluders = worlds.data();
  in.occluderCount = static_cast<int>(worlds.size());
  in.photos = photos.data();
  in.photoCount = static_cast<int>(photos.size());
  in.settings = settings;
  Projected run;
  run.image.assign(4 * static_cast<std::size_t>(w) * h, 0);
  EXPECT_TRUE(ProjectPhotos(in, w, h, run.image.data(), &run.result));
  return run;
}

// PSNR on the 8-bit scale over the written texels, against the texture.
double Psnr(const Projected& run, const Texture& texture, int w, int h, long long* written) {
  double sum = 0;
  long long n = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const std::uint16_t* p = &run.image[4 * (static_cast<std::size_t>(j) * w + i)];
      if (p[3] == 0) continue;
      const Colour truth = TexelTruth(texture, i, j, w, h);
      for (int ch = 0; ch < 3; ++ch) {
        const double d = (p[ch] / 65535.0 - truth[ch]) * 255;
        sum += d * d;
      }
      ++n;
    }
  *written = n;
  return n == 0 ? 0 : 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * n)));
}

// The largest channel error of a written texel against the texture, on the 8-bit scale.
double WorstError(const Projected& run, const Texture& texture, int w, int h) {
  double worst = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const std::uint16_t* p = &run.image[4 * (static_cast<std::size_t>(j) * w + i)];
      if (p[3] == 0) continue;
      const Colour truth = TexelTruth(texture, i, j, w, h);
      for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::fabs(p[ch] / 65535.0 - truth[ch]) * 255);
    }
  return worst;
}

// Whether the segment from a to b passes through the box [lo, hi] (slab test).
bool SegmentHitsBox(const Vec& a, const Vec& b, const Vec& lo, const Vec& hi) {
  double t0 = 0, t1 = 1;
  for (int d = 0; d < 3; ++d) {
    const double dir = b[d] - a[d];
    if (std::fabs(dir) < 1e-15) {
      if (a[d] < lo[d] || a[d] > hi[d]) return false;
      continue;
    }
    double ta = (lo[d] - a[d]) / dir, tb = (hi[d] - a[d]) / dir;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  return t0 <= t1;
}

// A wall with a box standing in front of it, seen by a camera straight in front (A) and one
// from the right (B):
//
//        A            B
//        |          /
//     +-----+     /          the box hides the middle of the wall from A; B sees most of
//     | box |   /            that from the side, and the box's own shadow from B is
//     +-----+ /              seen by A
//   ===========  wall (z = 0, facing +z)
//
// The box is red, the wall carries a smooth texture without any red: a wall texel taken
// from where A sees the box would show it.
struct WallScene {
  TestMesh wall, box;
  Vec boxLo{-0.6, -0.6, 0.5}, boxHi{0.6, 0.6, 1.7};
  Vec eyeA{0, 0, 6}, eyeB{5, 0, 4};
  std::vector<ProjectionPhoto> photos;
  WallScene() {
    wall.AddQuad({-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}, 0, 0, 1, 1);
    box.AddBox(boxLo, boxHi);
    const std::vector<TexturedMesh> scene = {{&wall, SmoothTexture}, {&box, [](double, double) {
                                                                        return Colour{1, 0, 0};
                                                                      }}};
    photos.push_back(RenderPhoto(scene, Pinhole(320, 320, 400), LookAt(eyeA, {0, 0, 0}, {0, 1, 0})));
    photos.push_back(RenderPhoto(scene, Pinhole(320, 320, 400), LookAt(eyeB, {0, 0, 0}, {0, 1, 0})));
  }
  Vec WallPoint(int i, int j, int w, int h) const {
    return {-2 + 4 * (i + 0.5) / w, -2 + 4 * (1 - (j + 0.5) / h), 0};
  }
};

TEST(CameraProjection, AHiddenWallTexelIsNotTakenFromTheCameraTheBoxBlocks) {
  const WallScene s;
  const int w = 64, h = 64;
  for (bool occlusion : {true, false}) {
    ProjectionSettings settings;
    settings.occlusion = occlusion;
    const Projected run = Project(s.wall, {&s.wall, &s.box}, s.photos, w, h, settings);
    int hiddenFromA = 0, hiddenTakenFromA = 0, red = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const std::size_t t = static_cast<std::size_t>(j) * w + i;
        // Texels whose footprint the box's edge crosses are left out: they are neither
        // clearly hidden nor clearly seen.
        const Vec p = s.WallPoint(i, j, w, h);
        bool all = true, any = false;
        for (double dx : {-0.04, 0.04})
          for (double dy : {-0.04, 0.04}) {
            const bool hit = SegmentHitsBox({p[0] + dx, p[1] + dy, 0}, s.eyeA, s.boxLo, s.boxHi);
            all = all && hit;
            any = any || hit;
          }
        if (all) {
          ++hiddenFromA;
          hiddenTakenFromA += run.result.labels[t] == 0;
        }
        const std::uint16_t* px = &run.image[4 * t];
        red += px[3] != 0 && px[0] > 0xe000 && px[1] < 0x1000;
      }
    ASSERT_GT(hiddenFromA, 50);
    if (occlusion) {
      EXPECT_EQ(hiddenTakenFromA, 0);
      EXPECT_EQ(red, 0);
      long long written = 0;
      EXPECT_GE(Psnr(run, SmoothTexture, w, h, &written), 38.0);
    } else {
      EXPECT_GT(hiddenTakenFromA, 0) << "the fixture does not show the fault";
      EXPECT_GT(red, 0);
    }
  }
}

// The wall's back (facing -z) on the layout's right half, the front on the left: no camera
// sees the back, so its two faces and its texels are reported unseen and left unwritten.
TEST(CameraProjection, FacesAndTexelsNoCameraSeesStayEmpty) {
  TestMesh mesh;
  mesh.AddQuad({-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}, 0, 0, 0.5, 1);
  mesh.AddQuad({2, -2, -0.01}, {-2, -2, -0.01}, {-2, 2, -0.01}, {2, 2, -0.01}, 0.5, 0, 1, 1);
  const std::vector<TexturedMesh> scene = {{&mesh, SmoothTexture}};
  const std::vector<ProjectionPhoto> photos = {
      RenderPhoto(scene, Pinhole(200, 200, 250), LookAt({0, 0, 6}, {0, 0, 0}, {0, 1, 0})),
      RenderPhoto(scene, Pinhole(200, 200, 250), LookAt({2, 1, 6}, {0, 0, 0}, {0, 1, 0}))};
  const int w = 64, h = 32;
  const Projected run = Project(mesh, {&mesh}, photos, w, h);
  const ProjectionFigures& f = run.result.figures;
  EXPECT_EQ(f.faces, 4);
  EXPECT_EQ(f.facesUnseen, 2);
  long long leftWritten = 0, rightWritten = 0, unlabelled = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const std::size_t t = static_cast<std::size_t>(j) * w + i;
      (i < w / 2 ? leftWritten : rightWritten) += run.image[4 * t + 3] != 0;
      unlabelled += run.result.labels[t] < 0;
    }
  EXPECT_EQ(leftWritten, w / 2 * h);
  EXPECT_EQ(rightWritten, 0);
  EXPECT_EQ(f.texels, w * h);
  EXPECT_EQ(f.texelsUnseen, w / 2 * h);
  EXPECT_EQ(unlabelled, w / 2 * h);
  EXPECT_EQ(f.cameraTexels[0] + f.cameraTexels[1], w / 2 * h);
}

// A wall seen straight on and from a grazing angle, both with enough pixels: every texel is
// taken from the camera in front.
TEST(CameraProjection, TheBestViewIsTheOneInFront) {
  TestMesh wall;
  wall.AddQuad({-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}, 0, 0, 1, 1);
  const std::vector<TexturedMesh> scene = {{&wall, SmoothTexture}};
  const std::vector<ProjectionPhoto> photos = {
      RenderPhoto(scene, Pinhole(256, 256, 200), LookAt({5, 0, 2}, {0, 0, 0}, {0, 1, 0})),
      RenderPhoto(scene, Pinhole(256, 256, 200), LookAt({0, 0, 6}, {0, 0, 0}, {0, 1, 0}))};
  const Projected run = Project(wall, {&wall}, photos, 32, 32);
  EXPECT_EQ(run.result.figures.cameraTexels[1], 32 * 32);
  EXPECT_EQ(run.result.figures.cameraTexels[0], 0);
}

// Two photos of one textured wall whose exposures differ (gains 0.8 and 1.2), each camera
// best on its own half:
//   L (gain 0.8)         R (gain 1.2)
//        \                 /
//   =========== wall ===========
// Levelled, they meet without a step: across the seam between the halves neighbouring
// texels differ no more than the texture itself does there plus 2/255. Without levelling the
// seam shows the exposure step.
TEST(CameraProjection, LevellingRemovesTheExposureStep) {
  TestMesh wall;
  wall.AddQuadGrid({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, 0, 0, 1, 1, 8);
  const std::vector<TexturedMesh> scene = {{&wall, SmoothTexture}};
  const std::vector<ProjectionPhoto> photos = {
      RenderPhoto(scene, Pinhole(256, 256, 180), LookAt({-2.5, 0, 5}, {-1, 0, 0}, {0, 1, 0}), 0.8),
      RenderPhoto(scene, Pinhole(256, 256, 180), LookAt({2.5, 0, 5}, {1, 0, 0}, {0, 1, 0}), 1.2)};
  const int w = 64, h = 64;
  struct Case {
    bool levelling, merge;
    bool stepExpected;
  };
  for (const Case c : {Case{true, true, false}, Case{true, false, false}, Case{false, false, true}}) {
    ProjectionSettings settings;
    settings.levelling = c.levelling;
    settings.merge = c.merge;
    const Projected run = Project(wall, {&wall}, photos, w, h, settings);
    const auto& labels = run.result.labels;
    ASSERT_GT(run.result.figures.cameraTexels[0], w * h / 4);
    ASSERT_GT(run.result.figures.cameraTexels[1], w * h / 4);
    double step = 0, textureStep = 0;
    long long pairs = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i + 1 < w; ++i) {
        const std::size_t t = static_cast<std::size_t>(j) * w + i;
        if (labels[t] < 0 || labels[t + 1] < 0 || labels[t] == labels[t + 1]) continue;
        const Colour a = TexelTruth(SmoothTexture, i, j, w, h), b = TexelTruth(SmoothTexture, i + 1, j, w, h);
        for (int ch = 0; ch < 3; ++ch) {
          step += std::abs(run.image[4 * t + ch] - run.image[4 * (t + 1) + ch]) / 257.0;
          textureStep += std::fabs(a[ch] - b[ch]) * 255;
        }
        ++pairs;
      }
    ASSERT_GT(pairs, h / 2);
    step /= 3.0 * pairs;
    textureStep /= 3.0 * pairs;
    if (c.stepExpected)
      EXPECT_GT(step, textureStep + 10) << "the fixture does not show the fault";
    else
      EXPECT_LE(step, textureStep + 2) << "levelling " << c.levelling << " merge " << c.merge;
    if (c.levelling) {
      const auto& g = run.result.figures.gains;
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(g[0][ch] / g[1][ch], 1.5, 0.02) << ch;
    }
  }
}

// A box's five sides from six cameras around and above it. With one photo pixel or more per
// texel the result matches the texture to 38 dB; with exposures between 0.8 and 1.25, to
// 34 dB after levelling; and to 38 dB when the photos have an opaque red background instead
// of alpha (a texel at the edge of a side must not take a sample that reaches past the
// box's silhouette into the red: with 1.5 photo pixels per texel that costs 24 dB and errors
// of 85/255). Every seen texel is written. The worst error is set per case beside the
// measured one: 0.3 with alpha, 3 with exposures, 17 with 1.5 pixels per texel.
TEST(CameraProjection, AccuracyAgainstTheTrueTexture) {
  TestMesh box;
  box.AddBox({-1, -1, 0}, {1, 1, 2});
  const std::vector<TexturedMesh> scene = {{&box, SmoothTexture}};
  const Colour red = {1, 0, 0};
  struct Case {
    const char* name;
    double gains[6];
    const Colour* background;
    int photoSize;
    double psnr, worst;
    double filled;  // at least this share of the covered texels written
  };
  const Case cases[] = {
      {"alpha", {1, 1, 1, 1, 1, 1}, nullptr, 300, 38, 12, 0.995},
      {"exposures", {0.8, 1.25, 1.1, 0.9, 1.2, 0.85}, nullptr, 300, 34, 40, 0.995},
      {"opaque background", {1, 1, 1, 1, 1, 1}, &red, 300, 38, 12, 0.995},
      // Every camera sees the sides' bottom edge against the background: that row of texels
      // has no clean sample at this resolution and stays unseen.
      {"opaque background, 1.5 photo pixels per texel", {1, 1, 1, 1, 1, 1}, &red, 80, 38, 30, 0.96}};
  for (const Case& c : cases) {
    std::vector<ProjectionPhoto> photos;
    const Vec eyes[6] = {{5, 0, 3}, {-5, 0, 3}, {0, 5, 3}, {0, -5, 3}, {0.5, 0.5, 7}, {3.5, 3.5, 4}};
    for (int k = 0; k < 6; ++k)
      photos.push_back(RenderPhoto(scene, Pinhole(c.photoSize, c.photoSize, 1.4 * c.photoSize),
                                   LookAt(eyes[k], {0, 0, 1}, {0, 0, 1}), c.gains[k], c.background));
    const int w = 160, h = 32;  // a side is 32 x 32 texels over 2 x 2 world units
    const Projected run = Project(box, {&box}, photos, w, h);
    long long written = 0;
    const double psnr = Psnr(run, SmoothTexture, w, h, &written);
    const ProjectionFigures& f = run.result.figures;
    EXPECT_EQ(written, f.texels - f.texelsUnseen) << c.name;
    EXPECT_GE(written, f.texels * c.filled) << c.name;
    EXPECT_GE(psnr, c.psnr) << c.name;
    EXPECT_LE(WorstError(run, SmoothTexture, w, h), c.worst) << c.name;
  }
}

// The same bytes, labels and figures for 1, 2, 3, 7 and 64 threads.
TEST(CameraProjection, ThreadCountChangesNothing) {
  const WallScene s;
  std::vector<std::uint16_t> first;
  std::vector<std::int32_t> firstLabels;
  for (int threads : {1, 2, 3, 7, 64}) {
    maploom_test::ThreadCount scope(threads);
    const Projected run = Project(s.wall, {&s.wall, &s.box}, s.photos, 96, 80);
    if (first.empty()) {
      first = run.image;
      firstLabels = run.result.labels;
      continue;
    }
    EXPECT_TRUE(run.image == first) << threads << " threads";
    EXPECT_TRUE(run.result.labels == firstLabels) << threads << " threads";
  }
}

}  // namespace
