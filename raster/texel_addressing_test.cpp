// Texel addressing: TexelIndex against the plain truncation it stands for, and the vector
// forms of AddressTexels against the plain loop, value for value, over ordinary, boundary and
// non-finite inputs.
#include "raster/texel_addressing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The read as the plain span walk makes it: trunc(x) clamped to int (0 when not finite),
// refused (-1 here) outside 0 .. size - 1.
int PlainTexel(double x, int size) {
  int t = 0;
  if (std::isfinite(x)) t = x >= INT_MAX ? INT_MAX : x <= INT_MIN ? INT_MIN : static_cast<int>(x);
  return t >= 0 && t < size ? t : -1;
}

TEST(TexelIndex, IsThePlainTruncationWithRefusalsAsMinusOne) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 0.5, 0.999, 1.0, -0.5, -0.999999, -1.0, -1.5, 6.999, 7.0, 7.5, 3.3,
                           1e12, -1e12, 2147483647.5, -2147483648.5, inf, -inf, nan, DBL_MAX, -DBL_MAX,
                           std::nextafter(-1.0, 0.0), std::nextafter(7.0, 0.0), DBL_MIN};
  for (int size : {0, 1, 7, 65535})
    for (double x : values) EXPECT_EQ(TexelIndex(x, size), PlainTexel(x, size)) << x << " on " << size;
}

// Inputs of every kind: ordinary perspective values, 1/z of zero (infinite divisor), not a
// number, huge coordinates, and coordinates that land exactly on texel borders.
struct AddressInputs {
  std::vector<float> invZ, uInvZ, vInvZ;
};
AddressInputs MixedInputs(int n) {
  std::mt19937 random(23);
  std::uniform_real_distribution<float> depth(0.05f, 4.0f), coord(-0.4f, 1.4f);
  const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, 1.0f, 0.5f, 0.25f};
  AddressInputs in;
  for (int i = 0; i < n; ++i) {
    const float w = i % 11 == 0 ? specials[(i / 11) % 9] : 1.0f / depth(random);
    in.invZ.push_back(w);
    in.uInvZ.push_back(i % 13 == 0 ? specials[(i / 13) % 9] : coord(random) * w);
    in.vInvZ.push_back(i % 17 == 0 ? specials[(i / 17) % 9] : coord(random) * w);
  }
  return in;
}

TEST(AddressTexels, VectorFormsGiveThePlainLoopsValues) {
  const int n = 1000;
  const AddressInputs in = MixedInputs(n);
  for (const auto& [texWidth, texHeight] : {std::pair{256, 256}, {1, 1}, {9, 7}, {0, 5}, {65535, 3}}) {
    SCOPED_TRACE(testing::Message() << texWidth << " x " << texHeight);
    std::vector<int> cols(n), rows(n);
    for (int i = 0; i < n; ++i) {
      const float d = 1.0f / in.invZ[i];
      cols[i] = PlainTexel((texWidth * static_cast<double>(d)) * in.uInvZ[i] - 0.5, texWidth);
      rows[i] = PlainTexel((texHeight * static_cast<double>(d)) * in.vInvZ[i] - 0.5, texHeight);
    }
    using Form = void (*)(int, const float*, const float*, const float*, double, double, int*, int*);
    std::vector<std::pair<const char*, Form>> forms = {{"chosen", AddressTexels}, {"narrow", AddressTexelsNarrow}};
    if (WideRegistersAvailable()) forms.push_back({"wide", AddressTexelsWide});
    for (const auto& [name, form] : forms) {
      SCOPED_TRACE(name);
      // Every count up to a few vectors (the loops' remainders), then the whole buffer.
      for (int count : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, n}) {
        std::vector<int> gotCols(n, 99), gotRows(n, 99);
        form(count, in.invZ.data(), in.uInvZ.data(), in.vInvZ.data(), texWidth, texHeight, gotCols.data(),
             gotRows.data());
        for (int i = 0; i < n; ++i) {
          ASSERT_EQ(gotCols[i], i < count ? cols[i] : 99) << "pixel " << i << " of " << count;
          ASSERT_EQ(gotRows[i], i < count ? rows[i] : 99) << "pixel " << i << " of " << count;
        }
      }
    }
  }
}

}  // namespace
