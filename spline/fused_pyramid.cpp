// The fused reduction and expansion of the fast spline, and its per-worker scratch.
#include "spline/fused_kernels.h"

namespace {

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

// Storage of one span buffer (sums or expanded pixels, with room for the span's two edges).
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
