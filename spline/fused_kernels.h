// Row kernels shared by the fused spline's reduction, expansion and collapse (internal to
// spline/: fused_pyramid.cpp and fused_collapse.cpp).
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
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "spline/fused_pyramid.h"

// The vector helpers below are always inlined into their clones, so no vector crosses a call.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {

// The clones are picked by resolvers that run while the program's libraries are relocated,
// before ThreadSanitizer's runtime is ready to see them: under it, the default version alone.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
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

}  // namespace
