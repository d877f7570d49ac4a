// The "over" operator on straight (not premultiplied) alpha with 16-bit channels, exact in
// integers, as every extra pass composites with it.
//
// With M = 65535, source colour s and alpha A, destination colour d and alpha B (0..M):
//   weights (scaled by M):  wS = A * M,  wD = B * (M - A),  W = wS + wD
//   result alpha  = (W + 32767) / 65535          (W / M rounded to nearest)
//   result colour = (s * wS + d * wD + W / 2) / W (per channel, rounded to nearest)
//   W = 0 (both transparent): the destination is left as it is.
// Integer division truncates; every product is formed in 64 bits. Consequences the passes
// rely on: A = 0 leaves the destination bit for bit; A = M gives the source with alpha M;
// B = 0 gives the source colour with alpha A; B = M gives alpha M.
#pragma once

#include <cstdint>

#include "host/bitmap.h"

namespace extras {

constexpr std::uint32_t kAlphaMax = 65535;

// The plain statement of the operator above, one division per channel.
inline void OverPlain(BMM_Color_64* d, std::uint32_t sr, std::uint32_t sg, std::uint32_t sb,
                      std::uint32_t a) {
  const std::uint64_t m = kAlphaMax;
  const std::uint64_t wS = std::uint64_t{a} * m;
  const std::uint64_t wD = std::uint64_t{d->a} * (m - a);
  const std::uint64_t w = wS + wD;
  if (w == 0) return;
  auto mix = [&](std::uint32_t s, WORD dc) { return static_cast<WORD>((s * wS + dc * wD + w / 2) / w); };
  d->r = mix(sr, d->r);
  d->g = mix(sg, d->g);
  d->b = mix(sb, d->b);
  d->a = static_cast<WORD>((w + 32767) / m);
}

// The same result, faster: the common destination alphas (0 and M) and source alphas (0 and
// M) in closed form, and otherwise each quotient as numerator * (1 / W) + 2^-33, floored.
// That is exact: numerators stay below 2^49 and quotients below 2^16, so the product is
// within 2^-35 of the true quotient; a quotient that is not a whole number lies at least
// 1 / W >= 2^-32 below the next one, and a whole one is lifted clear of the rounding by the
// 2^-33.
inline void Over(BMM_Color_64* d, std::uint32_t sr, std::uint32_t sg, std::uint32_t sb, std::uint32_t a) {
  if (a == 0) return;
  const std::uint32_t b = d->a;
  if (a == kAlphaMax || b == 0) {
    d->r = static_cast<WORD>(sr);
    d->g = static_cast<WORD>(sg);
    d->b = static_cast<WORD>(sb);
    d->a = static_cast<WORD>(a);
    return;
  }
  const std::uint64_t m = kAlphaMax;
  if (b == kAlphaMax) {
    // W = M * M: a constant divisor.
    constexpr std::uint64_t w = std::uint64_t{kAlphaMax} * kAlphaMax;
    const std::uint64_t wS = std::uint64_t{a} * m, wD = m * (m - a);
    d->r = static_cast<WORD>((sr * wS + d->r * wD + w / 2) / w);
    d->g = static_cast<WORD>((sg * wS + d->g * wD + w / 2) / w);
    d->b = static_cast<WORD>((sb * wS + d->b * wD + w / 2) / w);
    return;
  }
  const std::uint64_t wS = std::uint64_t{a} * m;
  const std::uint64_t wD = std::uint64_t{b} * (m - a);
  const std::uint64_t w = wS + wD;
  const double inverse = 1.0 / static_cast<double>(w);
  const std::uint64_t half = w / 2;
  auto quotient = [&](std::uint64_t numerator) {
    return static_cast<WORD>(static_cast<std::uint64_t>(static_cast<double>(numerator) * inverse + 0x1p-33));
  };
  d->r = quotient(sr * wS + d->r * wD + half);
  d->g = quotient(sg * wS + d->g * wD + half);
  d->b = quotient(sb * wS + d->b * wD + half);
  d->a = static_cast<WORD>((w + 32767) / m);
}

// An opacity in percent (clamped to 0..100) as a 16-bit alpha: (p * 65535 + 50) / 100, so
// 0 gives 0, 50 gives 32768 and 100 gives 65535.
inline std::uint32_t OpacityAlpha(int percent) {
  const int p = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  return static_cast<std::uint32_t>((p * 65535 + 50) / 100);
}

}  // namespace extras
