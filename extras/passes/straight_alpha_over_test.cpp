// The "over" operator: worked values on straight-alpha destinations, the identities the
// passes rely on, and the fast form equal to the plain one bit for bit.
#include "extras/passes/straight_alpha_over.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using extras::Over;
using extras::OverPlain;

TEST(StraightAlphaOver, WorkedValues) {
  struct Case {
    BMM_Color_64 source;  // a = source alpha
    BMM_Color_64 below, expected;
  };
  const std::vector<Case> cases = {
      // Half red over opaque blue: an even mix, opaque.
      {{0xFFFF, 0, 0, 32768}, {0, 0, 0xFFFF, 0xFFFF}, {32768, 0, 32767, 0xFFFF}},
      // Half red over half blue: alpha 1 - (1/2)(1/2); red weighs twice blue.
      {{0xFFFF, 0, 0, 32768}, {0, 0, 0xFFFF, 32768}, {43690, 0, 21845, 49152}},
      {{0xFFFF, 0x8000, 0, 19661}, {0x1000, 0x2000, 0x3000, 0x4000}, {42900, 23714, 4527, 31130}},
      // Over nothing: the source itself; an opaque source: itself.
      {{0x1234, 0x5678, 0x9ABC, 777}, {0xFFFF, 0xFFFF, 0xFFFF, 0}, {0x1234, 0x5678, 0x9ABC, 777}},
      {{0x1234, 0x5678, 0x9ABC, 0xFFFF}, {1, 2, 3, 0x8000}, {0x1234, 0x5678, 0x9ABC, 0xFFFF}},
      // A transparent source leaves the destination bit for bit, even a transparent one.
      {{0xFFFF, 0xFFFF, 0xFFFF, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {{0xFFFF, 0xFFFF, 0xFFFF, 0}, {5, 6, 7, 0}, {5, 6, 7, 0}},
  };
  for (const Case& c : cases) {
    BMM_Color_64 plain = c.below, fast = c.below;
    OverPlain(&plain, c.source.r, c.source.g, c.source.b, c.source.a);
    Over(&fast, c.source.r, c.source.g, c.source.b, c.source.a);
    EXPECT_EQ(plain, c.expected);
    EXPECT_EQ(fast, c.expected);
  }
}

TEST(StraightAlphaOver, FastFormEqualsThePlainOne) {
  const std::vector<std::uint32_t> edges = {0, 1, 2, 255, 256, 32767, 32768, 32769, 65533, 65534, 65535};
  for (std::uint32_t a : edges)
    for (std::uint32_t b : edges)
      for (std::uint32_t s : edges)
        for (std::uint32_t d : edges) {
          BMM_Color_64 plain{static_cast<WORD>(d), static_cast<WORD>(65535 - d), static_cast<WORD>(d / 2),
                             static_cast<WORD>(b)};
          BMM_Color_64 fast = plain;
          OverPlain(&plain, s, 65535 - s, s / 3, a);
          Over(&fast, s, 65535 - s, s / 3, a);
          ASSERT_EQ(fast, plain) << "a " << a << " b " << b << " s " << s << " d " << d;
        }
  std::mt19937 random(3);
  for (int i = 0; i < 2000000; ++i) {
    const std::uint32_t a = random() & 0xFFFF, s0 = random() & 0xFFFF, s1 = random() & 0xFFFF,
                        s2 = random() & 0xFFFF;
    BMM_Color_64 plain{static_cast<WORD>(random()), static_cast<WORD>(random()), static_cast<WORD>(random()),
                       static_cast<WORD>(random())};
    BMM_Color_64 fast = plain;
    OverPlain(&plain, s0, s1, s2, a);
    Over(&fast, s0, s1, s2, a);
    ASSERT_EQ(fast, plain) << i;
  }
}

// Every source value for a few hundred alpha pairs: the quotients then pass every whole
// number, where a rounding of the fast form would show.
TEST(StraightAlphaOver, FastFormEqualsThePlainOneAtEveryQuotient) {
  std::mt19937 random(21);
  for (int pair = 0; pair < 300; ++pair) {
    const std::uint32_t a = 1 + random() % 65534, b = 1 + random() % 65534;
    for (const WORD d : {WORD{0}, WORD{12345}, WORD{65535}})
      for (std::uint32_t s = 0; s <= 65535; ++s) {
        BMM_Color_64 plain{d, d, d, static_cast<WORD>(b)};
        BMM_Color_64 fast = plain;
        OverPlain(&plain, s, s, s, a);
        Over(&fast, s, s, s, a);
        ASSERT_EQ(fast, plain) << "a " << a << " b " << b << " s " << s << " d " << d;
      }
  }
}

TEST(StraightAlphaOver, OpacityPercent) {
  EXPECT_EQ(extras::OpacityAlpha(0), 0u);
  EXPECT_EQ(extras::OpacityAlpha(30), 19661u);
  EXPECT_EQ(extras::OpacityAlpha(50), 32768u);
  EXPECT_EQ(extras::OpacityAlpha(100), 65535u);
  EXPECT_EQ(extras::OpacityAlpha(-5), 0u);
  EXPECT_EQ(extras::OpacityAlpha(250), 65535u);
}

}  // namespace
