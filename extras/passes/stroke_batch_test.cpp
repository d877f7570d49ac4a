// A batch of strokes leaves the image exactly as drawing them one by one: random strokes
// of every width, both modes, crossing every edge, longer than the image, over a
// straight-alpha background, for several thread counts.
#include "extras/passes/stroke_batch.h"

#include <gtest/gtest.h>

#include <random>

#include "extras/passes/test_images.h"

namespace {

using extras_test::Image;
using extras_test::MakeImage;

TEST(StrokeBatch, SameImageAsOneByOneForEveryThreadCount) {
  std::mt19937 random(17);
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{1, 1}, Size{7, 5}, Size{53, 97}, Size{130, 70}}) {
    std::uniform_int_distribution<int> x(-size.w, 2 * size.w), y(-size.h, 2 * size.h), colour(0, 0x1FFFF);
    for (const int width : {1, 2, 3, 8, 16})
      for (const bool antialias : {false, true})
        for (const bool wrap : {true, false}) {
          SCOPED_TRACE(testing::Message()
                       << size.w << " x " << size.h << ", width " << width
                       << (antialias ? ", anti-aliased" : "") << (wrap ? ", wrapped" : ", clipped"));
          const StrokeStyle style{width, antialias, wrap};
          Image expected = MakeImage(size.w, size.h, {0x1000, 0x2000, 0x3000, 0x8000});
          StrokeBatch batch(style);
          for (int i = 0; i < 60; ++i) {
            int x0 = x(random), y0 = y(random), x1 = x(random), y1 = y(random);
            if (i % 4 == 0) x1 = x0 + (i % 3) - 1, y1 = y0 + (i % 5) - 2;  // short ones, and points
            if (i == 7) x0 = -3 * size.w, x1 = 4 * size.w;                 // longer than the image
            if (i == 9) y0 = -3 * size.h, y1 = 4 * size.h;
            const int r = colour(random), g = colour(random), b = colour(random);
            DrawStroke(expected.get(), x0, y0, x1, y1, r, g, b, style);
            ASSERT_TRUE(batch.Add(x0, y0, x1, y1, r, g, b));
          }
          for (const int threads : {1, 2, 3, 7, 64}) {
            StrokeBatch copy = batch;
            Image image = MakeImage(size.w, size.h, {0x1000, 0x2000, 0x3000, 0x8000});
            copy.Draw(image.get(), threads);
            EXPECT_EQ(copy.size(), 0u);
            ASSERT_TRUE(std::equal(image->pixels(), image->pixels() + size.w * size.h, expected->pixels()))
                << threads << " threads";
          }
        }
  }
}

}  // namespace
