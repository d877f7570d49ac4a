// CeilToInt against the ceiling it stands for, TruncToInt(ceil(x)) in double, over floats of
// every kind: random bit patterns (every exponent, both signs, subnormals, infinities, not a
// number), whole numbers and their neighbours, and the ends of the int range.
#include "raster/float_to_int.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(CeilToInt, IsTheCeilingTruncatedIntoInt) {
  std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.5f, -2.5f, 1e-40f, -1e-40f,
                               16777216.0f, 16777217.0f, 2147483520.0f, -2147483520.0f, 2147483648.0f,
                               -2147483648.0f, 3e9f, -3e9f, FLT_MAX, -FLT_MAX,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  for (int n = -70; n <= 70; ++n)
    for (float f : {static_cast<float>(n), n + 0.25f, n - 0.75f}) {
      values.push_back(f);
      values.push_back(std::nextafter(f, 1e9f));
      values.push_back(std::nextafter(f, -1e9f));
    }
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  for (float x : values) ASSERT_EQ(CeilToInt(x), TruncToInt(std::ceil(static_cast<double>(x)))) << x;
}

}  // namespace
