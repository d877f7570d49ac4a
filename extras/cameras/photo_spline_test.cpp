// The many-photo spline: exact where the photos agree, the written two-image spline when two
// photos cover everything, independent of the order of the cameras, and seams blended.
#include "extras/cameras/photo_spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "spline/row_bands.h"
#include "spline/spline_blend.h"
#include "spline/spline_test_support.h"

namespace {

struct Size {
  int w, h;
};

std::vector<std::uint16_t> RandomImage(int w, int h, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint16_t> v(4 * static_cast<std::size_t>(w) * h);
  for (auto& x : v) x = static_cast<std::uint16_t>(rng() & 0xffff);
  return v;
}

// Labels in blobs: camera (x / 7 + y / 5) mod n, some texels left to nobody.
std::vector<std::int32_t> BlobLabels(int w, int h, int n) {
  std::vector<std::int32_t> l(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      l[static_cast<std::size_t>(y) * w + x] = (x * y) % 13 == 5 ? -1 : (x / 7 + y / 5) % n;
  return l;
}

// Camera c's layer: image c everywhere (c sees every texel), its mask on the texels it won;
// restored to the mosaic with alpha 0.
PaintLayer PaintImages(const std::vector<std::vector<std::uint16_t>>& images,
                       const std::vector<std::int32_t>& labels, const std::vector<std::uint16_t>& mosaic,
                       int width) {
  return [&, width](int c, std::uint16_t* layer, bool restore, char* changedRows, BandWorkers&) {
    for (std::size_t t = 0; t < labels.size(); ++t) {
      if (!restore) changedRows[t / width] = 1;
      for (int ch = 0; ch < 3; ++ch) layer[4 * t + ch] = restore ? mosaic[4 * t + ch] : images[c][4 * t + ch];
      layer[4 * t + 3] = !restore && labels[t] == c ? 0xffff : 0;
    }
  };
}

std::vector<std::uint16_t> Merge(int w, int h, const std::vector<std::int32_t>& labels,
                                 const std::vector<std::uint16_t>& mosaic, int n, const PaintLayer& paint) {
  BandWorkers workers(3);
  std::vector<std::uint16_t> out(mosaic.size(), 0);
  EXPECT_TRUE(MergePhotoLayers(w, h, n, labels.data(), mosaic.data(), paint, workers, out.data()));
  return out;
}

// Every layer equals the mosaic: the result is the mosaic on every won texel, untouched
// elsewhere, whatever the size (odd sizes have no pyramid, 1024 has eight levels).
TEST(MergePhotoLayers, PhotosThatAgreeGiveTheMosaicExactly) {
  for (const Size s :
       {Size{6, 4}, Size{64, 64}, Size{96, 200}, Size{641, 480}, Size{1024, 16}, Size{130, 66}}) {
    const auto mosaic = RandomImage(s.w, s.h, s.w + s.h);
    const auto labels = BlobLabels(s.w, s.h, 3);
    const std::vector<std::vector<std::uint16_t>> images(3, mosaic);
    const auto out = Merge(s.w, s.h, labels, mosaic, 3, PaintImages(images, labels, mosaic, s.w));
    std::size_t wrong = 0;
    for (std::size_t t = 0; t < labels.size(); ++t)
      for (int ch = 0; ch < 4; ++ch) {
        const std::uint16_t expected = labels[t] < 0 ? 0 : (ch == 3 ? 0xffff : mosaic[4 * t + ch]);
        wrong += out[4 * t + ch] != expected;
      }
    EXPECT_EQ(wrong, 0u) << s.w << "x" << s.h;
  }
}

// Two photos that cover everything, camera 1 on the mask's texels: the written spline merging
// photo 1 into photo 0 under that mask. The reduced masks of the two cameras sum to 0xffff
// only up to the filter's truncation (at most one unit per level), so the results may differ
// by a few units of the 16-bit scale; the tolerance is 8 units (0.03 of an 8-bit step).
TEST(MergePhotoLayers, TwoPhotosGiveTheWrittenSpline) {
  for (const Size s : {Size{64, 64}, Size{640, 480}, Size{96, 200}}) {
    const auto a = RandomImage(s.w, s.h, 7), b = RandomImage(s.w, s.h, 8);
    auto mainBitmap = spline_test::MakeBitmap(s.w, s.h), otherBitmap = spline_test::MakeBitmap(s.w, s.h);
    spline_test::RandomMask(*otherBitmap, 9);
    std::vector<std::int32_t> labels(static_cast<std::size_t>(s.w) * s.h);
    std::vector<std::uint16_t> mosaic(a.size());
    for (std::size_t t = 0; t < labels.size(); ++t) {
      BMM_Color_64& m = mainBitmap->pixels()[t];
      BMM_Color_64& o = otherBitmap->pixels()[t];
      m = {a[4 * t], a[4 * t + 1], a[4 * t + 2], 0};
      o.r = b[4 * t];
      o.g = b[4 * t + 1];
      o.b = b[4 * t + 2];
      o.a = o.a >= 0x8000 ? 0xffff : 0;  // a hard mask: each texel has one camera
      labels[t] = o.a ? 1 : 0;
      const auto& from = o.a ? b : a;
      std::copy_n(&from[4 * t], 4, &mosaic[4 * t]);
    }
    ASSERT_EQ(SplineBlend(mainBitmap.get(), otherBitmap.get()), 1);
    const std::vector<std::vector<std::uint16_t>> images = {a, b};
    const auto out = Merge(s.w, s.h, labels, mosaic, 2, PaintImages(images, labels, mosaic, s.w));
    int worst = 0;
    for (std::size_t t = 0; t < labels.size(); ++t) {
      const BMM_Color_64& w = mainBitmap->pixels()[t];
      for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, std::abs(out[4 * t + ch] - (&w.r)[ch]));
    }
    EXPECT_LE(worst, 8) << s.w << "x" << s.h;
  }
}

// One pyramid for all photos: numbering the cameras differently gives the same bytes (a
// cascade of pairwise merges depends on their order).
TEST(MergePhotoLayers, TheOrderOfTheCamerasDoesNotMatter) {
  const int w = 128, h = 96, n = 4;
  std::vector<std::vector<std::uint16_t>> images;
  for (int c = 0; c < n; ++c) images.push_back(RandomImage(w, h, 20 + c));
  const auto labels = BlobLabels(w, h, n);
  auto mosaicOf = [&](const std::vector<std::vector<std::uint16_t>>& imgs,
                      const std::vector<std::int32_t>& l) {
    std::vector<std::uint16_t> m(imgs[0].size(), 0);
    for (std::size_t t = 0; t < l.size(); ++t)
      if (l[t] >= 0) std::copy_n(&imgs[l[t]][4 * t], 4, &m[4 * t]);
    return m;
  };
  const auto firstMosaic = mosaicOf(images, labels);
  const auto first = Merge(w, h, labels, firstMosaic, n, PaintImages(images, labels, firstMosaic, w));
  const int order[n] = {2, 0, 3, 1};  // camera c becomes camera order[c]
  std::vector<std::vector<std::uint16_t>> renumbered(n);
  for (int c = 0; c < n; ++c) renumbered[order[c]] = images[c];
  auto relabelled = labels;
  for (auto& l : relabelled)
    if (l >= 0) l = order[l];
  const auto secondMosaic = mosaicOf(renumbered, relabelled);
  const auto second =
      Merge(w, h, relabelled, secondMosaic, n, PaintImages(renumbered, relabelled, secondMosaic, w));
  EXPECT_TRUE(first == second);
}

// Three flat photos, each the only one that sees its third of the image:
//   | 0.2 | 0.5 | 0.8 |   (grey levels)
// The hard steps of the mosaic become a ramp that rises from the first level to the last
// without overshooting either, no neighbouring texels differing by more than a quarter of a
// step.
TEST(MergePhotoLayers, SeamsBetweenPhotosAreBlended) {
  const int w = 384, h = 64;
  const double levels[3] = {0.2, 0.5, 0.8};
  std::vector<std::vector<std::uint16_t>> images(3, std::vector<std::uint16_t>(4 * w * h));
  std::vector<std::int32_t> labels(w * h);
  std::vector<std::uint16_t> mosaic(4 * w * h);
  for (int c = 0; c < 3; ++c)
    for (int t = 0; t < w * h; ++t)
      for (int ch = 0; ch < 3; ++ch) images[c][4 * t + ch] = static_cast<std::uint16_t>(levels[c] * 65535);
  for (int t = 0; t < w * h; ++t) {
    labels[t] = (t % w) / 128;
    std::copy_n(&images[labels[t]][4 * t], 4, &mosaic[4 * t]);
  }
  const auto out = Merge(w, h, labels, mosaic, 3, PaintImages(images, labels, mosaic, w));
  const std::uint16_t* row = &out[4 * w * (h / 2)];
  int largestStep = 0, falls = 0;
  for (int x = 0; x + 1 < w; ++x) {
    largestStep = std::max(largestStep, std::abs(row[4 * (x + 1)] - row[4 * x]));
    falls += row[4 * (x + 1)] < row[4 * x];
  }
  EXPECT_LT(largestStep, 0.3 * 65535 * 0.25);  // the mosaic's step is 0.3
  EXPECT_EQ(falls, 0);
  EXPECT_GE(row[0], static_cast<int>(0.2 * 65535) - 1);
  EXPECT_LE(row[4 * (w - 1)], static_cast<int>(0.8 * 65535) + 1);
  EXPECT_GT(row[4 * (w - 1)] - row[0], 0.5 * 65535);
}

}  // namespace
