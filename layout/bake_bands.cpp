// Row bands for the bake pass and the wireframe. The bands of the bake are balanced by a
// histogram of the rows the faces reach (one span per face and row is most of the work), so
// a layout crowded into part of the image still keeps every thread busy; the bands are
// handed out in turn, so a thread slowed by other work on the machine takes fewer.
#include "layout/bake_bands.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <utility>

#include "spline/row_bands.h"

PackedRows PackRows(RowBand rows, int height) {
  const int first = std::clamp(rows.first, 0, height);
  const int last = std::clamp(rows.last, 0, height);
  if (last <= first) return PackedRows{0, 0};
  return PackedRows{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last)};
}

void RunRowBands(int height, int threads, int bandsPerThread, const std::function<void(RowBand)>& draw) {
  if (height <= 0) return;
  const int bands = std::clamp(threads * bandsPerThread, 1, height);
  std::atomic<int> next{0};
  RunBands(threads, threads, 1, [&](int, int, int) {
    for (int b = next.fetch_add(1); b < bands; b = next.fetch_add(1))
      draw(RowBand{static_cast<int>(static_cast<long long>(height) * b / bands),
                   static_cast<int>(static_cast<long long>(height) * (b + 1) / bands)});
  });
}

bool DrawBakeFacesInBands(Bitmap* image, const PackedRows* rows, int count, int threads,
                          const std::function<bool(int, BakeFaceDraw&)>& face, PixelMask coverage) {
  const int height = image->Height();
  if (height <= 0 || count <= 0) return true;
  constexpr int kBandsPerThread = 3;
  const int bandCount = std::clamp(threads * kBandsPerThread, 1, height);

  // Work per row: the faces reaching it, plus one so that empty rows count a little. Each
  // worker marks where its faces' rows start and end in a row array of its own; the sums
  // over the workers' arrays then give the faces on each row.
  const std::size_t rowSlots = static_cast<std::size_t>(height) + 1;
  std::vector<long long> cost;
  std::vector<int> changes;
  std::vector<int> bounds;
  try {
    cost.assign(rowSlots, 0);
    changes.assign(static_cast<std::size_t>(threads) * rowSlots, 0);
    bounds.resize(static_cast<std::size_t>(bandCount) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  RunBands(count, threads, 1 << 14, [&](int first, int last, int worker) {
    int* own = &changes[static_cast<std::size_t>(worker) * rowSlots];
    for (int f = first; f < last; ++f) {
      if (rows[f].first >= rows[f].last) continue;
      ++own[rows[f].first];
      --own[rows[f].last];
    }
  });
  long long running = 0, total = 0;
  for (int y = 0; y < height; ++y) {
    for (int w = 0; w < threads; ++w)
      running += changes[static_cast<std::size_t>(w) * rowSlots + static_cast<std::size_t>(y)];
    cost[static_cast<std::size_t>(y)] = running + 1;
    total += running + 1;
  }
  // Band b ends at the first row where the work so far reaches b / bandCount of the total.
  bounds[0] = 0;
  long long sum = 0;
  int y = 0;
  for (int b = 1; b < bandCount; ++b) {
    const long long target = total * b / bandCount;
    while (y < height && sum + cost[static_cast<std::size_t>(y)] <= target)
      sum += cost[static_cast<std::size_t>(y++)];
    bounds[static_cast<std::size_t>(b)] = std::max(y, bounds[static_cast<std::size_t>(b) - 1]);
  }
  bounds[static_cast<std::size_t>(bandCount)] = height;

  // Each band's faces, in face order: pieces of faces counted per band on the threads, then
  // written into one list, band after band, piece after piece.
  const int pieceCount = std::clamp(count / 128, 1, threads * 4);
  std::vector<int> offsets, faceList;
  std::vector<std::size_t> bandStart;
  std::size_t listSize = 0;
  try {
    offsets.assign(static_cast<std::size_t>(pieceCount) * bandCount, 0);
    bandStart.assign(static_cast<std::size_t>(bandCount) + 1, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto pieceFaces = [&](int p) {
    return std::pair{static_cast<int>(static_cast<long long>(count) * p / pieceCount),
                     static_cast<int>(static_cast<long long>(count) * (p + 1) / pieceCount)};
  };
  // The bands a face reaches: from the one holding its first row (the first band whose end
  // lies below that row; empty bands hold no row), while they begin above its last.
  std::vector<std::uint16_t> bandOfRow;
  try {
    bandOfRow.resize(static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int b = 0; b < bandCount; ++b)
    std::fill(bandOfRow.begin() + bounds[static_cast<std::size_t>(b)],
              bandOfRow.begin() + bounds[static_cast<std::size_t>(b) + 1], static_cast<std::uint16_t>(b));
  auto forEachBand = [&](const PackedRows& r, auto&& visit) {
    for (int b = bandOfRow[r.first]; b < bandCount && bounds[static_cast<std::size_t>(b)] < r.last; ++b) visit(b);
  };
  auto onPieces = [&](auto&& work) {
    std::atomic<int> next{0};
    RunBands(threads, threads, 1, [&](int, int, int) {
      for (int p = next.fetch_add(1); p < pieceCount; p = next.fetch_add(1)) work(p);
    });
  };
  onPieces([&](int p) {
    int* counts = &offsets[static_cast<std::size_t>(p) * bandCount];
    const auto [first, last] = pieceFaces(p);
    for (int f = first; f < last; ++f)
      if (rows[f].first < rows[f].last) forEachBand(rows[f], [&](int b) { ++counts[b]; });
  });
  for (int b = 0; b < bandCount; ++b) {
    bandStart[static_cast<std::size_t>(b)] = listSize;
    for (int p = 0; p < pieceCount; ++p) {
      int& slot = offsets[static_cast<std::size_t>(p) * bandCount + b];
      const int n = slot;
      slot = static_cast<int>(listSize);
      listSize += static_cast<std::size_t>(n);
    }
  }
  bandStart[static_cast<std::size_t>(bandCount)] = listSize;
  try {
    faceList.resize(listSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  onPieces([&](int p) {
    int* at = &offsets[static_cast<std::size_t>(p) * bandCount];
    const auto [first, last] = pieceFaces(p);
    for (int f = first; f < last; ++f)
      if (rows[f].first < rows[f].last)
        forEachBand(rows[f], [&](int b) { faceList[static_cast<std::size_t>(at[b]++)] = f; });
  });

  // Drawing, band after band as the threads take them.
  std::atomic<int> next{0};
  RunBands(threads, threads, 1, [&](int, int, int) {
    for (int b = next.fetch_add(1); b < bandCount; b = next.fetch_add(1)) {
      const RowBand band{bounds[static_cast<std::size_t>(b)], bounds[static_cast<std::size_t>(b) + 1]};
      // The image and the texture's storage and sizes, asked again only when the texture changes.
      std::optional<SpanBitmaps> bitmaps;
      for (std::size_t i = bandStart[static_cast<std::size_t>(b)];
           i < bandStart[static_cast<std::size_t>(b) + 1]; ++i) {
        BakeFaceDraw draw;
        if (!face(faceList[i], draw)) continue;
        if (!bitmaps || bitmaps->texture != draw.texture) bitmaps.emplace(image, draw.texture);
        DrawTexturedTriangleInBand(*bitmaps, draw.corners, draw.alpha, band, coverage);
      }
    }
  });
  return true;
}
