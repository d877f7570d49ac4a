// Fused row kernels of the fast spline.
//
// The 5 x 5 kernel has only three distinct columns, A = (1 4 7 4 1), B = (4 16 26 16 4) and
// C = (7 26 41 26 7), so the 25-tap sum is computed as three vertical sums per column followed by
// A B C B A across: the same integer sum in another order, hence the same bits. The border
// extension, the row replication of the expansion and the virtual rows and columns outside the
// image are all linear, so they are applied to the vertical sums instead of to the image; only
// the few pixels whose window leaves the image take a slower exact path. Every sum stays far
// inside 32 bits for the values the spline produces.
//
// Expansion reads the small image directly: replicated row r of the doubled image is small
// row r / 2, and its reflected border rows -2, -1, 2n, 2n + 1 are small rows -1 (a virtual
// reflection 2 s0 - s1), 0, n - 1 and n (likewise); columns the same.
#include "spline/fused_pyramid.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

// The vector helpers below are always inlined into their clones, so no vector crosses a call.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define MAPLOOM_CLONES __attribute__((target_clones("avx2", "default")))
#define MAPLOOM_INLINE [[gnu::always_inline]] inline
#else
#define MAPLOOM_CLONES
#define MAPLOOM_INLINE inline
#endif

constexpr std::int32_t kWeightSum = 273;
constexpr std::int32_t kMaxSum = kWeightSum * 0xffff;
constexpr std::int32_t kKernel[5][5] = {
    {1, 4, 7, 4, 1}, {4, 16, 26, 16, 4}, {7, 26, 41, 26, 7}, {4, 16, 26, 16, 4}, {1, 4, 7, 4, 1}};

// S / 273 truncated, limited to 0 ... 0xffff: limiting the sum first keeps the division unsigned.
MAPLOOM_INLINE std::int32_t Normalize(std::int32_t s) {
  s = s < 0 ? 0 : s;
  s = s > kMaxSum ? kMaxSum : s;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(s) / 273u);
}

// Eight int32 lanes: two RGBA pixels. GCC's vector extensions compile to AVX2 in the avx2
// clone and to SSE pairs in the default one, with the same integer results.
typedef std::int32_t V8 __attribute__((vector_size(32)));
typedef std::uint16_t V8u16 __attribute__((vector_size(16)));

MAPLOOM_INLINE V8 Load8(const std::int32_t* p) {
  V8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Element by element rather than __builtin_convertvector: GCC 12 splits that widening into
// halves (two widenings, a byte shift and an insert), but turns this form into one
// vpmovzxwd from memory in the avx2 clone. The same values either way.
MAPLOOM_INLINE V8 Load8(const std::uint16_t* p) {
  V8u16 v;
  std::memcpy(&v, p, sizeof v);
  return V8{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}
MAPLOOM_INLINE void Store8(std::int32_t* p, V8 v) { std::memcpy(p, &v, sizeof v); }
MAPLOOM_INLINE void Store8(std::uint16_t* p, V8 v) {
  const V8u16 n = __builtin_convertvector(v, V8u16);
  std::memcpy(p, &n, sizeof n);
}

// Sums of 16-bit values under the kernel (every interior window of a Gaussian level) lie in
// 0 ... 273 * 0xffff already; only sums that involve reflected or collapsed values need
// limiting first.
template <bool kInRange = false>
MAPLOOM_INLINE V8 Normalize8(V8 s) {
  if constexpr (!kInRange) {
    const V8 zero = {}, top = zero + kMaxSum;
    s = s < zero ? zero : s;
    s = s > top ? top : s;
  }
  typedef std::uint32_t V8u __attribute__((vector_size(32)));
  return reinterpret_cast<V8>(reinterpret_cast<V8u>(s) / 273u);
}

// Channel ch of column c (-2 ... n + 1) of a line of n pixels, extended by point reflection;
// a line of 2 repeats its edge pixel at -2 and n + 1.
template <typename T>
MAPLOOM_INLINE std::int32_t ExtendedAt(const T* line, int n, int c, int ch) {
  auto v = [&](int i) { return static_cast<std::int32_t>(line[4 * i + ch]); };
  if (c >= 0 && c < n) return v(c);
  if (c == -1) return 2 * v(0) - v(1);
  if (c == -2) return n >= 3 ? 2 * v(0) - v(2) : v(0);
  if (c == n) return 2 * v(n - 1) - v(n - 2);
  return n >= 3 ? 2 * v(n - 1) - v(n - 3) : v(n - 1);
}

template <typename T>
MAPLOOM_INLINE void CopyRow(const T* a, std::size_t count, std::int32_t* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = a[i];
}

template <typename T>
MAPLOOM_INLINE void ReflectRow(const T* a, const T* b, std::size_t count, std::int32_t* out) {
  for (std::size_t i = 0; i < count; ++i)
    out[i] = 2 * static_cast<std::int32_t>(a[i]) - static_cast<std::int32_t>(b[i]);
}

// Row r (-2 ... n + 1) of an image of n rows of `width` pixels with its border extended;
// row(i) is where the image's row i lies.
template <typename RowAt>
MAPLOOM_INLINE void ExtendedRow(RowAt row, int width, int n, int r, std::int32_t* out) {
  const std::size_t count = 4 * static_cast<std::size_t>(width);
  if (r >= 0 && r < n) return CopyRow(row(r), count, out);
  if (r == -1) return ReflectRow(row(0), row(1), count, out);
  if (r == -2) return n >= 3 ? ReflectRow(row(0), row(2), count, out) : CopyRow(row(0), count, out);
  if (r == n) return ReflectRow(row(n - 1), row(n - 2), count, out);
  return n >= 3 ? ReflectRow(row(n - 1), row(n - 3), count, out) : CopyRow(row(n - 1), count, out);
}

// Row i (-1 ... n) of a small image of n rows whose doubled image is being filtered: the
// virtual rows -1 and n are the doubled image's outer border rows.
template <typename RowAt>
MAPLOOM_INLINE void SmallRow(RowAt row, int width, int n, int i, std::int32_t* out) {
  const std::size_t count = 4 * static_cast<std::size_t>(width);
  if (i >= 0 && i < n) return CopyRow(row(i), count, out);
  if (n == 1) return CopyRow(row(0), count, out);
  if (i < 0) return ReflectRow(row(0), row(1), count, out);
  return ReflectRow(row(n - 1), row(n - 2), count, out);
}

// Row i of an image of rows of `stride` values held in a ring of `ring` rows (for a whole
// image, ring is its height).
template <typename T>
struct RingRows {
  const T* base;
  std::size_t stride;
  int ring;
  const T* operator()(int i) const { return base + stride * static_cast<std::size_t>(i % ring); }
};

// Row or column c (-2 ... 2n + 1) of the doubled, extended image -> index (-1 ... n) of the small.
MAPLOOM_INLINE int SmallIndex(int c, int n) {
  if (c == -1) return 0;
  if (c == 2 * n) return n - 1;
  return c >> 1;
}

// One reduced row from the five extended source rows around its centre row.
template <typename T>
MAPLOOM_INLINE void ReduceRow(const T* const rows[5], int width, std::uint16_t* out, FusedScratch& s) {
  const int half = width / 2;
  std::int32_t* __restrict qa = s.q[0];  // A sums at even columns
  std::int32_t* __restrict qb = s.q[1];  // B sums at odd columns
  std::int32_t* __restrict qc = s.q[2];  // C sums at even columns
  const T* __restrict a = rows[0];
  const T* __restrict b = rows[1];
  const T* __restrict c = rows[2];
  const T* __restrict d = rows[3];
  const T* __restrict e = rows[4];
  // Vertical sums, two output pixels (four source pixels) at a time: one vector holds an even
  // and an odd source pixel, weighted A and B at once; the C sums take the even one.
  const V8 w0 = {1, 1, 1, 1, 4, 4, 4, 4}, w1 = {4, 4, 4, 4, 16, 16, 16, 16},
           wc = {7, 7, 7, 7, 26, 26, 26, 26};
  int m = 0;
  for (; m + 2 <= half; m += 2) {
    const std::size_t k = 8 * static_cast<std::size_t>(m);
    const V8 v0 = Load8(a + k) + Load8(e + k), v1 = Load8(b + k) + Load8(d + k), vc = Load8(c + k);
    const V8 u0 = Load8(a + k + 8) + Load8(e + k + 8), u1 = Load8(b + k + 8) + Load8(d + k + 8),
             uc = Load8(c + k + 8);
    const V8 first = w0 * v0 + w1 * v1 + wc * vc, second = w0 * u0 + w1 * u1 + wc * uc;
    const V8 cFirst = 7 * v0 + 26 * v1 + 41 * vc, cSecond = 7 * u0 + 26 * u1 + 41 * uc;
    const std::size_t q = 4 * static_cast<std::size_t>(m);
    Store8(qa + q, __builtin_shufflevector(first, second, 0, 1, 2, 3, 8, 9, 10, 11));
    Store8(qb + q, __builtin_shufflevector(first, second, 4, 5, 6, 7, 12, 13, 14, 15));
    Store8(qc + q, __builtin_shufflevector(cFirst, cSecond, 0, 1, 2, 3, 8, 9, 10, 11));
  }
  for (; m < half; ++m)
    for (int ch = 0; ch < 4; ++ch) {
      const std::size_t even = 8 * static_cast<std::size_t>(m) + ch, odd = even + 4, q = 4 * m + ch;
      const std::int32_t v0 = a[even] + e[even], v1 = b[even] + d[even], vc = c[even];
      const std::int32_t u0 = a[odd] + e[odd], u1 = b[odd] + d[odd], uc = c[odd];
      qa[q] = v0 + 4 * v1 + 7 * vc;
      qc[q] = 7 * v0 + 26 * v1 + 41 * vc;
      qb[q] = 4 * u0 + 16 * u1 + 26 * uc;
    }
  int n = 1;
  for (; n + 1 <= half - 2; n += 2) {
    const int k = 4 * n;
    Store8(out + k,
           Normalize8<std::is_same_v<T, std::uint16_t>>(Load8(qa + k - 4) + Load8(qb + k - 4) +
                                                        Load8(qc + k) + Load8(qb + k) + Load8(qa + k + 4)));
  }
  for (; n <= half - 2; ++n)
    for (int ch = 0; ch < 4; ++ch) {
      const int k = 4 * n + ch;
      out[k] = static_cast<std::uint16_t>(Normalize(qa[k - 4] + qb[k - 4] + qc[k] + qb[k] + qa[k + 4]));
    }
  // The first and last output pixels read the extended border columns.
  // (For a width of 2 both are pixel 0, done twice.)
  for (int i : {0, half - 1}) {
    for (int ch = 0; ch < 4; ++ch) {
      std::int32_t sum = 0;
      for (int r = 0; r < 5; ++r)
        for (int j = 0; j < 5; ++j) sum += kKernel[r][j] * ExtendedAt(rows[r], width, 2 * i - 2 + j, ch);
      out[4 * i + ch] = static_cast<std::uint16_t>(Normalize(sum));
    }
  }
}

// The vertical sums of `count` values of the five small rows a ... e: the columns A, B and C
// of the kernel applied down the rows.
template <typename T>
MAPLOOM_INLINE void VerticalSums(const T* __restrict a, const T* __restrict b, const T* __restrict c,
                                 const T* __restrict d, const T* __restrict e, int count, std::int32_t* __restrict qa,
                                 std::int32_t* __restrict qb, std::int32_t* __restrict qc) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const V8 v0 = Load8(a + k) + Load8(e + k), v1 = Load8(b + k) + Load8(d + k), vc = Load8(c + k);
    Store8(qa + k, v0 + 4 * v1 + 7 * vc);
    Store8(qb + k, 4 * v0 + 16 * v1 + 26 * vc);
    Store8(qc + k, 7 * v0 + 26 * v1 + 41 * vc);
  }
  for (; k < count; ++k) {
    const std::int32_t v0 = a[k] + e[k], v1 = b[k] + d[k], vc = c[k];
    qa[k] = v0 + 4 * v1 + 7 * vc;
    qb[k] = 4 * v0 + 16 * v1 + 26 * vc;
    qc[k] = 7 * v0 + 26 * v1 + 41 * vc;
  }
}

// The same for an even row 2 i and the odd row 2 i + 1 below it at once, from small rows
// r0, r1, r2 (i - 1, i, i + 1): the even row's five rows are r0 r0 r1 r1 r2, the odd one's
// r0 r1 r1 r2 r2, so both share the loads, a + e and c; each sum is the single row's.
template <typename T>
MAPLOOM_INLINE void VerticalSumPair(const T* __restrict r0, const T* __restrict r1, const T* __restrict r2, int count,
                                    std::int32_t* const q[3], std::int32_t* const qOdd[3]) {
  std::int32_t* __restrict qa = q[0];
  std::int32_t* __restrict qb = q[1];
  std::int32_t* __restrict qc = q[2];
  std::int32_t* __restrict pa = qOdd[0];
  std::int32_t* __restrict pb = qOdd[1];
  std::int32_t* __restrict pc = qOdd[2];
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const V8 x0 = Load8(r0 + k), x1 = Load8(r1 + k), x2 = Load8(r2 + k);
    const V8 v0 = x0 + x2, vc = x1, v1 = x0 + x1, u1 = x1 + x2;
    Store8(qa + k, v0 + 4 * v1 + 7 * vc);
    Store8(qb + k, 4 * v0 + 16 * v1 + 26 * vc);
    Store8(qc + k, 7 * v0 + 26 * v1 + 41 * vc);
    Store8(pa + k, v0 + 4 * u1 + 7 * vc);
    Store8(pb + k, 4 * v0 + 16 * u1 + 26 * vc);
    Store8(pc + k, 7 * v0 + 26 * u1 + 41 * vc);
  }
  for (; k < count; ++k) {
    const std::int32_t v0 = r0[k] + r2[k], vc = r1[k], v1 = r0[k] + r1[k], u1 = r1[k] + r2[k];
    qa[k] = v0 + 4 * v1 + 7 * vc;
    qb[k] = 4 * v0 + 16 * v1 + 26 * vc;
    qc[k] = 7 * v0 + 26 * v1 + 41 * vc;
    pa[k] = v0 + 4 * u1 + 7 * vc;
    pb[k] = 4 * v0 + 16 * u1 + 26 * vc;
    pc[k] = 7 * v0 + 26 * u1 + 41 * vc;
  }
}

// Output columns [2 n0, 2 n1) of an expanded row of a small image of width w from the vertical
// sums q of its small columns lo ... (q[k] holds value k + 4 lo), into out (column 2 n0 first).
template <bool kInRange>
MAPLOOM_INLINE void HorizontalSpan(const std::int32_t* const q[3], int lo, int w, int n0, int n1,
                                   std::int32_t* __restrict out) {
  const std::int32_t* __restrict qa = q[0];
  const std::int32_t* __restrict qb = q[1];
  const std::int32_t* __restrict qc = q[2];
  const int base = 4 * lo;
  // Two small pixels i, i + 1 at a time: their even and odd outputs, interleaved.
  const int first = n0 > 1 ? n0 : 1, last = n1 - 1 < w - 2 ? n1 - 1 : w - 2;
  const int shift = 8 * n0;  // out[8 n - shift] is output column 2 n
  int n = first;
  for (; n + 1 <= last; n += 2) {
    const int c4 = 4 * n - base;
    const V8 left = Load8(qb + c4 - 4), mid = Load8(qb + c4), right = Load8(qb + c4 + 4);
    const V8 outer = Load8(qa + c4 - 4) + Load8(qa + c4 + 4) + Load8(qc + c4);
    const V8 even = Normalize8<kInRange>(outer + left + mid), odd = Normalize8<kInRange>(outer + mid + right);
    Store8(out + 8 * n - shift, __builtin_shufflevector(even, odd, 0, 1, 2, 3, 8, 9, 10, 11));
    Store8(out + 8 * n - shift + 8, __builtin_shufflevector(even, odd, 4, 5, 6, 7, 12, 13, 14, 15));
  }
  for (; n <= last; ++n)
    for (int ch = 0; ch < 4; ++ch) {
      const int k = 4 * n + ch - base;
      const std::int32_t outer = qa[k - 4] + qa[k + 4] + qc[k];
      out[8 * n - shift + ch] = Normalize(outer + qb[k - 4] + qb[k]);
      out[8 * n - shift + 4 + ch] = Normalize(outer + qb[k] + qb[k + 4]);
    }
  // Columns whose window reaches the border: 0, 1, 2w - 2, 2w - 1.
  auto at = [&](const std::int32_t* column, int i, int ch) {
    if (i >= 0 && i < w) return column[4 * i + ch - base];
    if (w == 1) return column[ch - base];
    if (i < 0) return 2 * column[ch - base] - column[4 + ch - base];
    return 2 * column[4 * (w - 1) + ch - base] - column[4 * (w - 2) + ch - base];
  };
  const std::int32_t* columns[5] = {qa, qb, qc, qb, qa};
  // (For w = 1 these are 0 and 1, each done twice.)
  for (int x : {0, 1, 2 * w - 2, 2 * w - 1}) {
    if (x < 2 * n0 || x >= 2 * n1) continue;
    for (int ch = 0; ch < 4; ++ch) {
      std::int32_t sum = 0;
      for (int j = 0; j < 5; ++j) sum += at(columns[j], SmallIndex(x - 2 + j, w), ch);
      out[4 * x - shift + ch] = Normalize(sum);
    }
  }
}

// The small columns whose vertical sums output columns [2 n0, 2 n1) need: n0 - 1 ... n1.
MAPLOOM_INLINE int SpanLow(int n0) { return n0 > 0 ? n0 - 1 : 0; }
MAPLOOM_INLINE int SpanHigh(int n1, int w) { return n1 < w ? n1 + 1 : w; }

// Columns [2 n0, 2 n1) of one row of the expansion of a small image of width w, from the five
// small rows that the doubled image's rows y - 2 ... y + 2 map to, into out (column 2 n0 first).
// A span needs the vertical sums of small columns n0 - 1 ... n1 only, so spans of a few hundred
// columns keep every sum in the first level of cache; each output column is computed by the
// same operations whatever the span.
template <typename T>
MAPLOOM_INLINE void ExpandSpanFrom(const T* const rows[5], int w, int n0, int n1, std::int32_t* __restrict out,
                                   FusedScratch& s) {
  const int lo = SpanLow(n0), hi = SpanHigh(n1, w), base = 4 * lo;
  VerticalSums(rows[0] + base, rows[1] + base, rows[2] + base, rows[3] + base, rows[4] + base, 4 * (hi - lo), s.q[0],
               s.q[1], s.q[2]);
  HorizontalSpan<std::is_same_v<T, std::uint16_t>>(s.q, lo, w, n0, n1, out);
}

// The same span of the even row 2 i into out and of the odd row 2 i + 1 into outOdd, from small
// rows i - 1, i, i + 1 (all inside the small image).
template <typename T>
MAPLOOM_INLINE void ExpandSpanPairFrom(const T* r0, const T* r1, const T* r2, int w, int n0, int n1,
                                       std::int32_t* __restrict out, std::int32_t* __restrict outOdd, FusedScratch& s) {
  const int lo = SpanLow(n0), hi = SpanHigh(n1, w), base = 4 * lo;
  VerticalSumPair(r0 + base, r1 + base, r2 + base, 4 * (hi - lo), s.q, s.spanQ);
  HorizontalSpan<std::is_same_v<T, std::uint16_t>>(s.q, lo, w, n0, n1, out);
  HorizontalSpan<std::is_same_v<T, std::uint16_t>>(s.spanQ, lo, w, n0, n1, outOdd);
}

// One whole row (2 w pixels) of the expansion.
template <typename T>
MAPLOOM_INLINE void ExpandRowFrom(const T* const rows[5], int w, std::int32_t* __restrict out, FusedScratch& s) {
  ExpandSpanFrom(rows, w, 0, w, out, s);
}

// Small rows of an image of h rows for row y of its expansion, when none is a virtual border row.
template <typename T>
MAPLOOM_INLINE bool InsideRows(RingRows<T> image, int h, int y, const T* rows[5]) {
  for (int i = 0; i < 5; ++i) {
    const int index = SmallIndex(y - 2 + i, h);
    if (index < 0 || index >= h) return false;
    rows[i] = image(index);
  }
  return true;
}

// Row y of ExpandImage(image) for a small image of w x h pixels.
template <typename T>
MAPLOOM_INLINE void ExpandRow(RingRows<T> image, int w, int h, int y, std::int32_t* out, FusedScratch& s) {
  const T* inside[5];
  if (InsideRows(image, h, y, inside)) return ExpandRowFrom(inside, w, out, s);
  const std::int32_t* rows[5];
  for (int i = 0; i < 5; ++i) {
    SmallRow(image, w, h, SmallIndex(y - 2 + i, h), s.rows[i]);
    rows[i] = s.rows[i];
  }
  ExpandRowFrom(rows, w, out, s);
}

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

namespace {
constexpr std::size_t kSpanBytes = (8 * (FusedScratch::kSpanPixels + 2) * sizeof(std::int32_t) + 63) / 64 * 64;
}  // namespace

std::size_t FusedScratch::Bytes(int width0) {
  const std::size_t row = (4 * (static_cast<std::size_t>(width0) + 2) * sizeof(std::int32_t) + 63) / 64 * 64;
  return row * (3 + 5 + 3 + 1) + kSpanBytes * 6 + 64;
}

FusedScratch::FusedScratch(void* storage, int width0) {
  const std::size_t row = (4 * (static_cast<std::size_t>(width0) + 2) * sizeof(std::int32_t) + 63) / 64 * 64;
  auto* p = static_cast<unsigned char*>(storage);
  p += (64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64;
  auto next = [&] {
    auto* r = reinterpret_cast<std::int32_t*>(p);
    p += row;
    return r;
  };
  for (auto& r : q) r = next();
  for (auto& r : rows) r = next();
  for (auto& r : expanded) r = next();
  zero = next();
  std::memset(zero, 0, row);
  for (auto* spans : {spanQ, spanExpanded})
    for (int i = 0; i < 3; ++i) {
      spans[i] = reinterpret_cast<std::int32_t*>(p);
      p += kSpanBytes;
    }
}

// Rows [first, last) of the reduction of an image whose row i lies at row(i).
template <typename RowAt>
MAPLOOM_INLINE void ReduceRowsAt(RowAt row, int width, int height, std::uint16_t* dst, int first, int last,
                                 FusedScratch& scratch) {
  for (int j = first; j < last; ++j) {
    std::uint16_t* out = dst + 2 * static_cast<std::size_t>(width) * j;  // (width / 2) pixels
    const int top = 2 * j - 2;
    if (top >= 0 && top + 4 < height) {
      const std::uint16_t* rows[5];
      for (int i = 0; i < 5; ++i) rows[i] = row(top + i);
      ReduceRow(rows, width, out, scratch);
    } else {
      const std::int32_t* rows[5];
      for (int i = 0; i < 5; ++i) {
        ExtendedRow(row, width, height, top + i, scratch.rows[i]);
        rows[i] = scratch.rows[i];
      }
      ReduceRow(rows, width, out, scratch);
    }
  }
}

MAPLOOM_CLONES
void ReduceRows(const std::uint16_t* src, int width, int height, std::uint16_t* dst, int first, int last,
                FusedScratch& scratch) {
  const std::size_t stride = 4 * static_cast<std::size_t>(width);
  ReduceRowsAt([&](int i) { return src + stride * i; }, width, height, dst, first, last, scratch);
}

MAPLOOM_CLONES
void ReduceRingRows(const std::uint16_t* ring, int ringRows, int width, int height, std::uint16_t* dst,
                    int first, int last, FusedScratch& scratch) {
  const std::size_t stride = 4 * static_cast<std::size_t>(width);
  ReduceRowsAt([&](int i) { return ring + stride * static_cast<std::size_t>(i % ringRows); }, width, height, dst,
               first, last, scratch);
}

MAPLOOM_CLONES
void ExpandImageRow(const std::uint16_t* src, int width, int height, int y, std::int32_t* out,
                    FusedScratch& scratch) {
  ExpandRow(RingRows<std::uint16_t>{src, 4 * static_cast<std::size_t>(width), height}, width, height, y, out, scratch);
}

MAPLOOM_CLONES
void ExpandImageRow(const std::int32_t* src, int width, int height, int y, std::int32_t* out,
                    FusedScratch& scratch) {
  ExpandRow(RingRows<std::int32_t>{src, 4 * static_cast<std::size_t>(width), height}, width, height, y, out, scratch);
}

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
