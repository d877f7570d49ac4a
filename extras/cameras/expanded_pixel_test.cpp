// One pixel of the expansion against the spline's whole ExpandImage, every pixel, on sizes
// that reach every border case (sides of 1 and 2, odd, wide and tall).
#include "extras/cameras/expanded_pixel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "spline/pyramid.h"

namespace {

TEST(ExpandedPixel, EqualsExpandImage) {
  struct Size {
    int w, h;
  };
  for (const Size s :
       {Size{1, 1}, Size{1, 3}, Size{2, 2}, Size{3, 5}, Size{17, 1}, Size{5, 2}, Size{33, 34}}) {
    std::mt19937 rng(s.w * 7 + s.h);
    std::vector<std::uint16_t> small(4 * static_cast<std::size_t>(s.w) * s.h);
    // Extremes as well as random values: reflections then leave 0 ... 0xffff.
    for (auto& v : small) v = rng() % 3 == 0 ? (rng() % 2 ? 0xffff : 0) : static_cast<std::uint16_t>(rng());
    std::vector<Pixel4> in(small.size() / 4);
    for (std::size_t i = 0; i < in.size(); ++i)
      in[i] = {small[4 * i], small[4 * i + 1], small[4 * i + 2], small[4 * i + 3]};
    Pixel4* plain = ExpandImage(in.data(), s.w, s.h);
    ASSERT_NE(plain, nullptr);
    int wrong = 0;
    for (int y = 0; y < 2 * s.h; ++y)
      for (int x = 0; x < 2 * s.w; ++x) {
        std::int32_t px[3];
        ExpandedPixel(small.data(), s.w, s.h, x, y, px);
        const Pixel4& e = plain[static_cast<std::size_t>(y) * 2 * s.w + x];
        wrong += px[0] != e.r || px[1] != e.g || px[2] != e.b;
      }
    ReleaseImage(plain);
    EXPECT_EQ(wrong, 0) << s.w << "x" << s.h;
  }
}

}  // namespace
