// The fused collapse step of the fast spline: the blend of two levels' band differences under
// other's alpha, row by row or two rows at a time, from the expansions of the level above.
#include "spline/fused_kernels.h"

namespace {

// (lo t + lm (0xffff - t)) / 0xffff truncated toward zero, exactly: every product and the sum
// are integers below 2^33, exact in a double, and |s| / 0xffff is never closer than
// 0.5 / 0xffff to the next integer, far more than the rounding of the multiplication.
MAPLOOM_INLINE std::int32_t Blend(std::int32_t lo, std::int32_t lm, std::int32_t t) {
  const double s = static_cast<double>(lo) * t + static_cast<double>(lm) * (0xffff - t);
  return static_cast<std::int32_t>((s + (s < 0 ? -0.5 : 0.5)) * (1.0 / 65535.0));
}

// Blend of two pixels: t is each pixel's alpha in o; the alpha lanes of the result are junk.
// The same truncated quotient as Blend, in 32-bit lanes: with d = lo - lm,
//   s / 0xffff = lm + q + r / 0xffff, where d t = 0xffff q + r, 0 <= r < 0xffff,
// so the quotient is lm + q, plus one when that is negative and r is not 0. q comes from a
// float estimate of d t / 0xffff lowered by 1/16: its rounding errors stay below 0.04, so the
// estimate's floor is q or q - 1; r = d t - 0xffff q is then exact in wrapping 32-bit
// arithmetic (its true value is below 2 * 0xffff), and r >= 0xffff says it was q - 1.
// The float sum is kept positive (+ 2^18) so that truncation is the floor.
MAPLOOM_INLINE V8 Blend8(V8 o, V8 m, V8 xo, V8 xm) {
  typedef float V8f __attribute__((vector_size(32)));
  typedef std::uint32_t V8u __attribute__((vector_size(32)));
  const V8 lo = o - xo, lm = m - xm, d = lo - lm;
  const V8 t = __builtin_shufflevector(o, o, 3, 3, 3, 3, 7, 7, 7, 7);
  const V8f estimate = __builtin_convertvector(d, V8f) * __builtin_convertvector(t, V8f) * (1.0f / 65535.0f) +
                       (262144.0f - 0.0625f);
  V8 q = __builtin_convertvector(estimate, V8) - 262144;
  const V8u qu = reinterpret_cast<V8u>(q);
  V8 r = reinterpret_cast<V8>(reinterpret_cast<V8u>(d) * reinterpret_cast<V8u>(t) - ((qu << 16) - qu));
  const V8 over = r > 0xfffe;  // -1 where the estimate was q - 1
  q -= over;
  r -= over & 0xffff;
  const V8 sum = lm + q;
  return sum - ((sum < 0) & (r != 0));
}

// The blend of `count` pixels of level k (m, o: the Gaussian rows; xm, xo, xc: the expanded
// rows of the level above) into out: int32 with alpha 0, or limited to 0 ... 0xffff with
// alpha 0xffff when Limited (then out may be m itself: each pixel is read before it is
// overwritten, at the same place).
template <bool Limited, typename Out>
MAPLOOM_INLINE void BlendSpan(const std::uint16_t* m, const std::uint16_t* __restrict o, const std::int32_t* xm,
                              const std::int32_t* xo, const std::int32_t* xc, int count, Out* out) {
  // Two pixels at a time, then the odd one out.
  const int pairs = count / 2;
  for (int p = 0; p < pairs; ++p) {
    const std::size_t k = 8 * static_cast<std::size_t>(p);
    V8 v = Blend8(Load8(o + k), Load8(m + k), Load8(xo + k), Load8(xm + k)) + Load8(xc + k);
    if constexpr (Limited) {
      const V8 zero = {}, top = zero + 0xffff;
      v = v < zero ? zero : v;
      v = v > top ? top : v;
      Store8(out + k, v | V8{0, 0, 0, 0xffff, 0, 0, 0, 0xffff});
    } else {
      Store8(out + k, v & V8{-1, -1, -1, 0, -1, -1, -1, 0});
    }
  }
  for (int p = 2 * pairs; p < count; ++p) {
    const std::int32_t t = o[4 * p + 3];
    for (int ch = 0; ch < 3; ++ch) {
      const int k = 4 * p + ch;
      std::int32_t v = Blend(o[k] - xo[k], m[k] - xm[k], t) + xc[k];
      if constexpr (Limited) v = v < 0 ? 0 : (v > 0xffff ? 0xffff : v);
      out[k] = static_cast<Out>(v);
    }
    out[4 * p + 3] = Limited ? 0xffff : 0;
  }
}

// Small pixels per span of the collapse: the three spans of sums and of expanded pixels, and
// the rows they are made from, stay in the first level of cache.
constexpr int kSpan = FusedScratch::kSpanPixels;

template <bool Limited, typename Out>
MAPLOOM_INLINE void CollapseRow(const std::uint16_t* m, const std::uint16_t* o, const std::uint16_t* gmImage,
                                const std::uint16_t* goImage, const std::int32_t* aboveRing, int aboveRows,
                                int width, int height, int y, Out* out, FusedScratch& s) {
  if (aboveRing == nullptr) return BlendSpan<Limited>(m, o, s.zero, s.zero, s.zero, width, out);
  const int w = width / 2, h = height / 2;  // the level above; width is even here
  const std::size_t stride = 4 * static_cast<std::size_t>(w);
  const RingRows<std::uint16_t> gmAbove{gmImage, stride, h}, goAbove{goImage, stride, h};
  const RingRows<std::int32_t> above{aboveRing, stride, aboveRows};
  const std::uint16_t *rowsM[5], *rowsO[5];
  const std::int32_t* rowsC[5];
  if (InsideRows(gmAbove, h, y, rowsM) && InsideRows(goAbove, h, y, rowsO) && InsideRows(above, h, y, rowsC)) {
    for (int n0 = 0; n0 < w; n0 += kSpan) {
      const int n1 = n0 + kSpan < w ? n0 + kSpan : w;
      ExpandSpanFrom(rowsM, w, n0, n1, s.expanded[0], s);
      ExpandSpanFrom(rowsO, w, n0, n1, s.expanded[1], s);
      ExpandSpanFrom(rowsC, w, n0, n1, s.expanded[2], s);
      const std::size_t k = 8 * static_cast<std::size_t>(n0);
      BlendSpan<Limited>(m + k, o + k, s.expanded[0], s.expanded[1], s.expanded[2], 2 * (n1 - n0), out + k);
    }
    return;
  }
  // The first and last rows read virtual border rows: whole rows, one image after the other.
  ExpandRow(gmAbove, w, h, y, s.expanded[0], s);
  ExpandRow(goAbove, w, h, y, s.expanded[1], s);
  ExpandRow(above, w, h, y, s.expanded[2], s);
  BlendSpan<Limited>(m, o, s.expanded[0], s.expanded[1], s.expanded[2], width, out);
}

// Rows y (even) and y + 1 of CollapseRow at once when both read only rows inside the level
// above (the small rows y / 2 - 1 ... y / 2 + 1), one after the other otherwise.
template <bool Limited, typename Out>
MAPLOOM_INLINE void CollapseRowPair(const std::uint16_t* m0, const std::uint16_t* o0, const std::uint16_t* m1,
                                    const std::uint16_t* o1, const std::uint16_t* gmImage, const std::uint16_t* goImage,
                                    const std::int32_t* aboveRing, int aboveRows, int width, int height, int y,
                                    Out* out0, Out* out1, FusedScratch& s) {
  const int w = width / 2, h = height / 2, i = y / 2;
  if (aboveRing == nullptr || i < 1 || i + 1 > h - 1) {
    CollapseRow<Limited>(m0, o0, gmImage, goImage, aboveRing, aboveRows, width, height, y, out0, s);
    CollapseRow<Limited>(m1, o1, gmImage, goImage, aboveRing, aboveRows, width, height, y + 1, out1, s);
    return;
  }
  const std::size_t stride = 4 * static_cast<std::size_t>(w);
  const RingRows<std::uint16_t> gm{gmImage, stride, h}, go{goImage, stride, h};
  const RingRows<std::int32_t> above{aboveRing, stride, aboveRows};
  for (int n0 = 0; n0 < w; n0 += kSpan) {
    const int n1 = n0 + kSpan < w ? n0 + kSpan : w;
    ExpandSpanPairFrom(gm(i - 1), gm(i), gm(i + 1), w, n0, n1, s.expanded[0], s.spanExpanded[0], s);
    ExpandSpanPairFrom(go(i - 1), go(i), go(i + 1), w, n0, n1, s.expanded[1], s.spanExpanded[1], s);
    ExpandSpanPairFrom(above(i - 1), above(i), above(i + 1), w, n0, n1, s.expanded[2], s.spanExpanded[2], s);
    const std::size_t k = 8 * static_cast<std::size_t>(n0);
    const int count = 2 * (n1 - n0);
    BlendSpan<Limited>(m0 + k, o0 + k, s.expanded[0], s.expanded[1], s.expanded[2], count, out0 + k);
    BlendSpan<Limited>(m1 + k, o1 + k, s.spanExpanded[0], s.spanExpanded[1], s.spanExpanded[2], count, out1 + k);
  }
}

}  // namespace

MAPLOOM_CLONES
void CollapseRows(std::uint16_t* gm, const std::uint16_t* go, const std::uint16_t* gmAbove,
                  const std::uint16_t* goAbove, const std::int32_t* above, int width, int height,
                  std::int32_t* outC, int first, int last, FusedScratch& s) {
  const std::size_t stride = 4 * static_cast<std::size_t>(width);
  for (int y = first; y < last;) {
    const std::uint16_t* m = gm + stride * y;  // at level 0 also the output row
    const std::uint16_t* o = go + stride * y;
    if (y % 2 == 0 && y + 1 < last) {  // an even row and the odd one below it
      if (outC != nullptr)
        CollapseRowPair<false>(m, o, m + stride, o + stride, gmAbove, goAbove, above, height / 2, width, height, y,
                               outC + stride * y, outC + stride * (y + 1), s);
      else
        CollapseRowPair<true>(m, o, m + stride, o + stride, gmAbove, goAbove, above, height / 2, width, height, y,
                              gm + stride * y, gm + stride * (y + 1), s);
      y += 2;
      continue;
    }
    if (outC != nullptr)
      CollapseRow<false>(m, o, gmAbove, goAbove, above, height / 2, width, height, y, outC + stride * y, s);
    else
      CollapseRow<true>(m, o, gmAbove, goAbove, above, height / 2, width, height, y, gm + stride * y, s);
    ++y;
  }
}

MAPLOOM_CLONES
void CollapseRingRow(const std::uint16_t* m, const std::uint16_t* o, const std::uint16_t* gmAbove,
                     const std::uint16_t* goAbove, const std::int32_t* aboveRing, int aboveRows, int width,
                     int height, int y, std::int32_t* out, FusedScratch& s) {
  CollapseRow<false>(m, o, gmAbove, goAbove, aboveRing, aboveRows, width, height, y, out, s);
}

MAPLOOM_CLONES
void CollapseLimitedRow(std::uint16_t* m, const std::uint16_t* o, const std::uint16_t* gmAbove,
                        const std::uint16_t* goAbove, const std::int32_t* aboveRing, int aboveRows, int width,
                        int height, int y, FusedScratch& s) {
  CollapseRow<true>(m, o, gmAbove, goAbove, aboveRing, aboveRows, width, height, y, m, s);
}

MAPLOOM_CLONES
void CollapseLimitedRowPair(std::uint16_t* m0, const std::uint16_t* o0, std::uint16_t* m1, const std::uint16_t* o1,
                            const std::uint16_t* gmAbove, const std::uint16_t* goAbove, const std::int32_t* aboveRing,
                            int aboveRows, int width, int height, int y, FusedScratch& s) {
  CollapseRowPair<true>(m0, o0, m1, o1, gmAbove, goAbove, aboveRing, aboveRows, width, height, y, m0, m1, s);
}
