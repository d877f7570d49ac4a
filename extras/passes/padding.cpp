// Padding by an exact Euclidean feature transform banded to the radius: the separable
// transform of Felzenszwalb and Huttenlocher ("Distance Transforms of Sampled Functions",
// 2012), keeping the nearest site instead of only its distance.
//
// 1. Columns: for every pixel, the signed row offset to the nearest baked pixel of its own
//    column, if one lies within the radius (ties: the one above). Two sweeps per column.
// 2. Rows: for every unpadded pixel, the lower envelope of the parabolas (x - x')^2 + g(x')^2
//    over the columns x' within the radius, g the column offset of step 1. Breakpoints are
//    integers ("the first column where the right parabola is strictly lower"), so the
//    envelope is exact and ties go to the left column. Only windows around runs of unbaked
//    pixels are swept.
// 3. Colours: the calling thread reads the rows of the nearest pixels in bands and writes
//    every padded run once; a row of many runs is read whole, patched and written whole.
// Steps 1 and 2 run on threads over columns and rows; each item writes only its own outputs.
#include "extras/passes/padding.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "extras/passes/parallel_rows.h"

namespace {

constexpr std::int8_t kNone = 127;  // no baked pixel within the radius
constexpr int kBandRows = 64;
constexpr int kDenseRuns = 4;  // a row with more padded runs is written whole

template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n == 0 ? 1 : n]);
}

// floor(n / d) for d > 0.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// The first column at which the parabola of column q (value fq) is strictly below the one of
// column p < q (value fp): x > (q^2 + fq - p^2 - fp) / (2 (q - p)).
std::int64_t FirstBelow(std::int64_t p, std::int64_t fp, std::int64_t q, std::int64_t fq) {
  return FloorDiv(q * q + fq - p * p - fp, 2 * (q - p)) + 1;
}

}  // namespace

bool PadBakedPixels(Bitmap* image, const CoverageMask& baked, int radius, int threads) {
  radius = std::clamp(radius, 0, kMaxPaddingRadius);
  const int width = image->Width(), height = image->Height();
  if (radius == 0 || width <= 0 || height <= 0) return true;
  if (baked.width != width || baked.height != height) return true;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t pixels = w * static_cast<std::size_t>(height);
  const std::uint8_t* mask = baked.covered.data();
  const int r2 = radius * radius;

  auto offset = TryAllocate<std::int8_t>(pixels);  // step 1: row offset to the column's nearest
  auto site = TryAllocate<std::int8_t>(pixels);    // step 2: column offset to the nearest
  auto padLo = TryAllocate<int>(static_cast<std::size_t>(height));  // padded columns of a row
  auto padHi = TryAllocate<int>(static_cast<std::size_t>(height));
  auto padRuns = TryAllocate<int>(static_cast<std::size_t>(height));
  if (!offset || !site || !padLo || !padHi || !padRuns) return false;
  std::atomic<bool> failed{false};

  // Step 1: columns, in strips so that every sweep reads whole cache lines of a row.
  const int strips = (width + 63) / 64;
  extras::ParallelFor(strips, threads, 1, [&](int s0, int s1) {
    const int x0 = s0 * 64, x1 = std::min(width, s1 * 64);
    const std::size_t n = static_cast<std::size_t>(x1 - x0);
    auto below = TryAllocate<std::uint8_t>(n);
    if (!below) {
      failed = true;
      return;
    }
    // Downward: rows since the last baked pixel above, radius + 1 for none, kept as
    // unsigned distances in the offset rows for now. Branch-free, so that it vectorises.
    const std::uint8_t none = static_cast<std::uint8_t>(radius + 1);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* m = mask + static_cast<std::size_t>(y) * w;
      auto* up = reinterpret_cast<std::uint8_t*>(offset.get() + static_cast<std::size_t>(y) * w);
      const std::uint8_t* above = y > 0 ? up - w : nullptr;
      for (int x = x0; x < x1; ++x) {
        const std::uint8_t next =
            above ? static_cast<std::uint8_t>(above[x] + (above[x] < none ? 1 : 0)) : none;
        up[x] = m[x] ? 0 : next;
      }
    }
    // Upward: rows to the next baked pixel below; it wins only when strictly nearer. Then
    // the signed offset: negative above, positive below, kNone for neither within reach.
    std::fill_n(below.get(), n, none);
    for (int y = height - 1; y >= 0; --y) {
      const std::uint8_t* m = mask + static_cast<std::size_t>(y) * w;
      std::int8_t* o = offset.get() + static_cast<std::size_t>(y) * w;
      std::uint8_t* d = below.get() - x0;
      for (int x = x0; x < x1; ++x) {
        const std::uint8_t stepped = static_cast<std::uint8_t>(d[x] + (d[x] < none ? 1 : 0));
        const std::uint8_t down = m[x] ? 0 : stepped;
        d[x] = down;
        const std::uint8_t up = static_cast<std::uint8_t>(o[x]);
        const std::int8_t fromAbove = up < none ? static_cast<std::int8_t>(-up) : kNone;
        o[x] = down < up ? static_cast<std::int8_t>(down) : fromAbove;
      }
    }
  });
  if (failed) return false;

  // Step 2: rows. For each window around runs of unbaked pixels, the lower envelope of the
  // parabolas of its columns that have a site, evaluated at its unbaked pixels.
  extras::ParallelFor(height, threads, 16, [&](int y0, int y1) {
    auto parabola = TryAllocate<int>(w);           // columns of the envelope
    auto from = TryAllocate<std::int64_t>(w + 1);  // first column where each one is lowest
    if (!parabola || !from) {
      failed = true;
      return;
    }
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* m = mask + static_cast<std::size_t>(y) * w;
      const std::int8_t* g = offset.get() + static_cast<std::size_t>(y) * w;
      std::int8_t* s = site.get() + static_cast<std::size_t>(y) * w;
      int lo = INT_MAX, hi = -1;
      int x = 0;
      while (x < width) {
        if (m[x]) {
          // Skip the baked run at once.
          const void* unbaked = std::memchr(m + x, 0, static_cast<std::size_t>(width - x));
          if (!unbaked) break;
          x = static_cast<int>(static_cast<const std::uint8_t*>(unbaked) - m);
        }
        // A window: runs of unbaked pixels closer than 2 radius + 1 apart, and the radius
        // around them.
        const int first = x;
        int last = x;
        for (;;) {
          while (last + 1 < width && !m[last + 1]) ++last;
          int next = last + 1;
          while (next < width && m[next] && next - last <= 2 * radius + 1) ++next;
          if (next < width && !m[next] && next - last <= 2 * radius + 1) {
            last = next;
            continue;
          }
          break;
        }
        const int a = std::max(0, first - radius), b = std::min(width - 1, last + radius);

        // Lower envelope.
        int k = -1;
        for (int q = a; q <= b; ++q) {
          if (g[q] == kNone) continue;
          const int fq = g[q] * g[q];
          std::int64_t start = INT64_MIN;
          while (k >= 0) {
            const int p = parabola[k];
            start = FirstBelow(p, g[p] * g[p], q, fq);
            if (start > from[k]) break;
            --k;
          }
          if (k < 0) start = INT64_MIN;
          ++k;
          parabola[k] = q;
          from[k] = start;
        }

        // Evaluation at the unbaked pixels of the window.
        int j = 0;
        for (int px = first; px <= last; ++px) {
          if (m[px]) continue;
          s[px] = kNone;
          if (k < 0) continue;
          while (j < k && from[j + 1] <= px) ++j;
          const int v = parabola[j];
          const int dx = px - v;
          if (dx * dx + g[v] * g[v] > r2) continue;
          s[px] = static_cast<std::int8_t>(-dx);
          lo = std::min(lo, px);
          hi = std::max(hi, px);
        }
        x = last + 1;
      }
      padLo[y] = lo;
      padHi[y] = hi;
      int runs = 0;
      for (int px = lo; px <= hi; ++px)
        if (!m[px] && s[px] != kNone && (px == lo || m[px - 1] || s[px - 1] == kNone)) ++runs;
      padRuns[y] = runs;
    }
  });
  if (failed) return false;

  // Step 3: colours, band by band: the spans of the nearest pixels' rows are read once per
  // band, then every padded run of the band is written once.
  const int sourceRows = std::min(height, kBandRows + 2 * radius);
  auto spanLo = TryAllocate<int>(static_cast<std::size_t>(sourceRows));
  auto spanHi = TryAllocate<int>(static_cast<std::size_t>(sourceRows));
  auto spanAt = TryAllocate<std::size_t>(static_cast<std::size_t>(sourceRows));
  auto sources = TryAllocate<BMM_Color_64>(static_cast<std::size_t>(sourceRows) * w);
  auto run = TryAllocate<BMM_Color_64>(w);
  if (!spanLo || !spanHi || !spanAt || !sources || !run) return false;

  for (int band = 0; band < height; band += kBandRows) {
    const int bandEnd = std::min(height, band + kBandRows);
    const int s0 = std::max(0, band - radius), s1 = std::min(height, bandEnd + radius);
    bool any = false;
    for (int y = band; y < bandEnd; ++y) any = any || padHi[y] >= 0;
    if (!any) continue;
    std::fill_n(spanLo.get(), s1 - s0, INT_MAX);
    std::fill_n(spanHi.get(), s1 - s0, -1);
    for (int y = band; y < bandEnd; ++y) {
      if (padHi[y] < 0) continue;
      if (padRuns[y] > kDenseRuns) spanLo[y - s0] = 0, spanHi[y - s0] = width - 1;
      const std::int8_t* s = site.get() + static_cast<std::size_t>(y) * w;
      const std::int8_t* g = offset.get() + static_cast<std::size_t>(y) * w;
      for (int x = padLo[y]; x <= padHi[y]; ++x) {
        if (mask[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] || s[x] == kNone) continue;
        const int sx = x + s[x], sy = y + g[sx] - s0;
        spanLo[sy] = std::min(spanLo[sy], sx);
        spanHi[sy] = std::max(spanHi[sy], sx);
      }
    }
    std::size_t at = 0;
    for (int sy = 0; sy < s1 - s0; ++sy) {
      spanAt[sy] = at;
      if (spanHi[sy] < 0) continue;
      const int n = spanHi[sy] - spanLo[sy] + 1;
      image->GetPixels(spanLo[sy], s0 + sy, n, sources.get() + at);
      at += static_cast<std::size_t>(n);
    }
    for (int y = band; y < bandEnd; ++y) {
      if (padHi[y] < 0) continue;
      const std::uint8_t* m = mask + static_cast<std::size_t>(y) * w;
      const std::int8_t* s = site.get() + static_cast<std::size_t>(y) * w;
      const std::int8_t* g = offset.get() + static_cast<std::size_t>(y) * w;
      if (padRuns[y] > kDenseRuns) {
        // The whole row is in the sources: patch it there (padded pixels are never the
        // nearest baked pixel of another) and write it once.
        BMM_Color_64* row = sources.get() + spanAt[y - s0];
        for (int x = padLo[y]; x <= padHi[y]; ++x) {
          if (m[x] || s[x] == kNone) continue;
          const int sx = x + s[x], sy = y + g[sx] - s0;
          BMM_Color_64 c = sources[spanAt[sy] + static_cast<std::size_t>(sx - spanLo[sy])];
          c.a = 0xFFFF;
          row[x] = c;
        }
        image->PutPixels(0, y, width, row);
        continue;
      }
      for (int x = padLo[y]; x <= padHi[y];) {
        if (m[x] || s[x] == kNone) {
          ++x;
          continue;
        }
        int n = 0;
        for (; x + n <= padHi[y] && !m[x + n] && s[x + n] != kNone; ++n) {
          const int sx = x + n + s[x + n], sy = y + g[sx] - s0;
          BMM_Color_64 c = sources[spanAt[sy] + static_cast<std::size_t>(sx - spanLo[sy])];
          c.a = 0xFFFF;
          run[n] = c;
        }
        image->PutPixels(x, y, n, run.get());
        x += n;
      }
    }
  }
  return true;
}
