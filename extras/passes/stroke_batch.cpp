// A batch of strokes drawn in bands of rows. Strokes are sorted into the bands their rows
// land in (counting sort, order kept; in wrap mode a stroke crossing the top or bottom edge
// lands in bands at both ends); groups of bands are read from the image, each band
// composites its strokes' rows in order on a thread of its own, and the group is written
// back. Every pixel's compositing order is the order of the strokes, as when they are drawn
// one by one, and the pixels and alphas are StrokeShape's in both cases.
#include "extras/passes/stroke_batch.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "extras/passes/parallel_rows.h"
#include "extras/passes/stroke_shape.h"
#include "raster/line.h"

namespace {

constexpr int kBandRows = 32;

template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n == 0 ? 1 : n]);
}

}  // namespace

bool StrokeBatch::Add(int x0, int y0, int x1, int y1, int r, int g, int b) {
  try {
    strokes_.push_back({x0, y0, x1, y1, static_cast<std::uint16_t>(r & 0xFFFF),
                        static_cast<std::uint16_t>(g & 0xFFFF), static_cast<std::uint16_t>(b & 0xFFFF)});
  } catch (...) {
    return false;
  }
  return true;
}

void StrokeBatch::Draw(Bitmap* image, int threads) {
  std::vector<Stroke> strokes;
  strokes.swap(strokes_);
  const int width = image->Width(), height = image->Height();
  auto oneByOne = [&] {
    for (const Stroke& s : strokes) DrawStroke(image, s.x0, s.y0, s.x1, s.y1, s.r, s.g, s.b, style_);
  };
  if (strokes.empty() || width <= 0 || height <= 0) return;
  if (std::clamp(style_.width, 1, kMaxStrokeWidth) == 1 && !style_.antialias) return oneByOne();

  // The rows of every stroke, on threads; then the bands those rows land in.
  const int bands = (height + kBandRows - 1) / kBandRows;
  const std::size_t count = strokes.size();
  auto firstRow = TryAllocate<std::int64_t>(count);
  auto lastRow = TryAllocate<std::int64_t>(count);
  if (!firstRow || !lastRow || count > static_cast<std::size_t>(INT_MAX)) return oneByOne();
  extras::ParallelFor(static_cast<int>(count), threads, 4096, [&](int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
      const Stroke& s = strokes[static_cast<std::size_t>(i)];
      const extras::StrokeShape shape(s.x0, s.y0, s.x1, s.y1, style_, width, height);
      firstRow[static_cast<std::size_t>(i)] = shape.rowFirst();
      lastRow[static_cast<std::size_t>(i)] = shape.rowLast();
    }
  });
  auto bandsOf = [&](std::size_t i, auto each) {
    const std::int64_t first = firstRow[i], last = lastRow[i];
    if (first > last) return;
    if (!style_.wrap) {
      for (int b = static_cast<int>(first / kBandRows); b <= static_cast<int>(last / kBandRows); ++b) each(b);
      return;
    }
    if (last - first + 1 >= height) {
      for (int b = 0; b < bands; ++b) each(b);
      return;
    }
    const int a = static_cast<int>(extras::FloorMod(first, height));
    const int z = static_cast<int>(extras::FloorMod(last, height));
    if (a <= z) {
      for (int b = a / kBandRows; b <= z / kBandRows; ++b) each(b);
    } else {  // across the bottom edge and in again at the top (or the other way round)
      const int top = z / kBandRows, bottom = a / kBandRows;
      for (int b = 0; b <= top; ++b) each(b);
      for (int b = std::max(bottom, top + 1); b < bands; ++b) each(b);
    }
  };
  auto bandStart = TryAllocate<std::size_t>(static_cast<std::size_t>(bands) + 1);
  if (!bandStart) return oneByOne();
  std::fill_n(bandStart.get(), bands + 1, 0);
  for (std::size_t i = 0; i < count; ++i)
    bandsOf(i, [&](int b) { ++bandStart[static_cast<std::size_t>(b) + 1]; });
  for (int b = 0; b < bands; ++b) bandStart[b + 1] += bandStart[b];
  auto bandStrokes = TryAllocate<std::uint32_t>(bandStart[bands]);
  auto bandFill = TryAllocate<std::size_t>(static_cast<std::size_t>(bands));
  if (!bandStrokes || !bandFill) return oneByOne();
  std::copy_n(bandStart.get(), bands, bandFill.get());
  for (std::size_t i = 0; i < count; ++i)
    bandsOf(i, [&](int b) { bandStrokes[bandFill[b]++] = static_cast<std::uint32_t>(i); });

  // Groups of bands: read, composite band by band on threads, write back.
  const int groupBands = std::max(1, std::min(bands, extras::ThreadCount(threads) * 2));
  const std::size_t w = static_cast<std::size_t>(width);
  auto pixels = TryAllocate<BMM_Color_64>(static_cast<std::size_t>(groupBands) * kBandRows * w);
  if (!pixels) return oneByOne();
  for (int g0 = 0; g0 < bands; g0 += groupBands) {
    const int g1 = std::min(bands, g0 + groupBands);
    const int groupRow = g0 * kBandRows;
    auto rowPixels = [&](int y) { return pixels.get() + static_cast<std::size_t>(y - groupRow) * w; };
    auto bandRows = [&](int b, auto each) {
      for (int y = b * kBandRows; y < std::min(height, (b + 1) * kBandRows); ++y) each(y);
    };
    for (int b = g0; b < g1; ++b)
      if (bandStart[b] != bandStart[b + 1])
        bandRows(b, [&](int y) { image->GetPixels(0, y, width, rowPixels(y)); });
    extras::ParallelFor(g1 - g0, threads, 1, [&](int i0, int i1) {
      for (int b = g0 + i0; b < g0 + i1; ++b) {
        const std::int64_t row0 = std::int64_t{b} * kBandRows,
                           row1 = std::min<std::int64_t>(height, row0 + kBandRows);
        for (std::size_t i = bandStart[b]; i < bandStart[b + 1]; ++i) {
          const Stroke& s = strokes[bandStrokes[i]];
          const extras::StrokeShape shape(s.x0, s.y0, s.x1, s.y1, style_, width, height);
          // The stroke rows j that land in this band, in ascending order: in each copy of
          // the image's height that the stroke reaches, those of the band's rows.
          const std::int64_t first = firstRow[bandStrokes[i]], last = lastRow[bandStrokes[i]];
          const std::int64_t copy0 = style_.wrap ? (first - extras::FloorMod(first, height)) / height : 0;
          const std::int64_t copy1 = style_.wrap ? (last - extras::FloorMod(last, height)) / height : 0;
          for (std::int64_t c = copy0; c <= copy1; ++c) {
            const std::int64_t j0 = std::max(first, c * height + row0),
                               j1 = std::min(last, c * height + row1 - 1);
            for (std::int64_t j = j0; j <= j1; ++j)
              shape.ForEachPiece(j, [&](int row, int column, int n, const std::uint32_t* alpha) {
                BMM_Color_64* p = rowPixels(row) + column;
                for (int k = 0; k < n; ++k) extras::Over(&p[k], s.r, s.g, s.b, alpha[k]);
              });
          }
        }
      }
    });
    for (int b = g0; b < g1; ++b)
      if (bandStart[b] != bandStart[b + 1])
        bandRows(b, [&](int y) { image->PutPixels(0, y, width, rowPixels(y)); });
  }
}
