// Flipped and overlapping faces of a layout. Corners are snapped to a fixed grid so that
// every predicate is an exact integer orientation test (128-bit products); overlap pairs
// come from a uniform grid of cells over the faces' bounding boxes (each face listed in the
// cells its box touches, by counting sort), and each candidate pair is decided by the
// separating axis test on the six edge lines, once, in the cell holding the lower-left
// corner of the two boxes' overlap.
#include "extras/passes/face_problems.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "extras/passes/parallel_rows.h"
#include "extras/passes/uv_grid.h"

namespace {

using Int128 = __int128;

struct P {
  std::int64_t x, y;
};

// Twice the signed area of (a, b, c): positive when counter-clockwise (v up).
Int128 Orient(const P& a, const P& b, const P& c) {
  return Int128{b.x - a.x} * (c.y - a.y) - Int128{b.y - a.y} * (c.x - a.x);
}

struct Tri {
  P p[3];  // counter-clockwise
  std::int64_t minX, minY, maxX, maxY;
  int cellX0, cellY0;  // the grid cell of (minX, minY)
};

// Whether every corner of `other` lies on or beyond one edge line of `t` (outside it).
bool SeparatedByEdgeOf(const Tri& t, const Tri& other) {
  for (int e = 0; e < 3; ++e) {
    const P& a = t.p[e];
    const P& b = t.p[(e + 1) % 3];
    if (Orient(a, b, other.p[0]) <= 0 && Orient(a, b, other.p[1]) <= 0 && Orient(a, b, other.p[2]) <= 0)
      return true;
  }
  return false;
}

bool InteriorsOverlap(const Tri& a, const Tri& b) {
  if (a.maxX <= b.minX || b.maxX <= a.minX || a.maxY <= b.minY || b.maxY <= a.minY) return false;
  return !SeparatedByEdgeOf(a, b) && !SeparatedByEdgeOf(b, a);
}

template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n == 0 ? 1 : n]);
}

}  // namespace

bool FindFaceProblems(const FillLayout& layout, const std::vector<std::uint8_t>& taken,
                      std::vector<std::uint8_t>* problems, int threads) {
  const int faces = layout.faces ? std::max(layout.faceCount, 0) : 0;
  try {
    problems->assign(static_cast<std::size_t>(faces), 0);
  } catch (...) {
    problems->clear();
    return false;
  }
  if (faces == 0) return true;

  // Snap, orient, and keep the faces of positive area for the overlap search.
  auto tris = TryAllocate<Tri>(static_cast<std::size_t>(faces));
  auto solid = TryAllocate<int>(static_cast<std::size_t>(faces));  // faces of positive area
  if (!tris || !solid) return false;
  // Per face, on threads: snapped corners, orientation, box; solidity in `solid` for now.
  std::vector<std::uint8_t>& bitsOut = *problems;
  extras::ParallelFor(faces, threads, 4096, [&](int f0, int f1) {
    for (int f = f0; f < f1; ++f) {
      solid[static_cast<std::size_t>(f)] = 0;
      if (static_cast<std::size_t>(f) >= taken.size() || !taken[static_cast<std::size_t>(f)]) continue;
      const TVFace& tv = layout.faces[f];
      const DWORD verts = static_cast<DWORD>(std::max(layout.vertCount, 0));
      if (!layout.verts || tv.t[0] >= verts || tv.t[1] >= verts || tv.t[2] >= verts) continue;
      std::uint8_t bits = 0;
      Tri& t = tris[static_cast<std::size_t>(f)];
      for (int k = 0; k < 3; ++k) {
        const Point3& uv = layout.verts[tv.t[k]];
        if (!(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f)) bits |= kFaceOutside;
        t.p[k] = {Snap(uv.x), Snap(uv.y)};
      }
      const Int128 area = Orient(t.p[0], t.p[1], t.p[2]);
      if (area < 0) {
        bits |= kFaceFlipped;
        std::swap(t.p[1], t.p[2]);
      }
      bitsOut[static_cast<std::size_t>(f)] = bits;
      if (area == 0) continue;
      t.minX = std::min({t.p[0].x, t.p[1].x, t.p[2].x});
      t.maxX = std::max({t.p[0].x, t.p[1].x, t.p[2].x});
      t.minY = std::min({t.p[0].y, t.p[1].y, t.p[2].y});
      t.maxY = std::max({t.p[0].y, t.p[1].y, t.p[2].y});
      solid[static_cast<std::size_t>(f)] = 1;
    }
  });
  // The faces of positive area, in face order, and their mean extent.
  int solidCount = 0;
  double extentSum = 0;
  for (int f = 0; f < faces; ++f) {
    if (!solid[static_cast<std::size_t>(f)]) continue;
    const Tri& t = tris[static_cast<std::size_t>(f)];
    extentSum += static_cast<double>(t.maxX - t.minX) + static_cast<double>(t.maxY - t.minY);
    solid[static_cast<std::size_t>(solidCount++)] = f;
  }
  if (solidCount < 2) return true;

  // The grid: about one cell per face, cells no smaller than the mean face extent.
  std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  for (int s = 0; s < solidCount; ++s) {
    const Tri& t = tris[static_cast<std::size_t>(solid[s])];
    minX = std::min(minX, t.minX);
    minY = std::min(minY, t.minY);
    maxX = std::max(maxX, t.maxX);
    maxY = std::max(maxY, t.maxY);
  }
  const double spanX = static_cast<double>(maxX - minX) + 1, spanY = static_cast<double>(maxY - minY) + 1;
  double cell = std::max(extentSum / (2.0 * solidCount), std::sqrt(spanX * spanY / solidCount));
  cell = std::max(cell, 1.0);
  const int cellsX = static_cast<int>(std::clamp(std::ceil(spanX / cell), 1.0, 65536.0));
  const int cellsY = static_cast<int>(std::clamp(std::ceil(spanY / cell), 1.0, 65536.0));
  const double toCellX = cellsX / spanX, toCellY = cellsY / spanY;
  auto cellX = [&](std::int64_t x) {
    return std::min(cellsX - 1, static_cast<int>(static_cast<double>(x - minX) * toCellX));
  };
  auto cellY = [&](std::int64_t y) {
    return std::min(cellsY - 1, static_cast<int>(static_cast<double>(y - minY) * toCellY));
  };

  for (int i = 0; i < solidCount; ++i) {
    Tri& t = tris[static_cast<std::size_t>(solid[i])];
    t.cellX0 = cellX(t.minX);
    t.cellY0 = cellY(t.minY);
  }

  // Counting sort of the faces into the cells their boxes touch (face order kept).
  const std::size_t cells = static_cast<std::size_t>(cellsX) * static_cast<std::size_t>(cellsY);
  auto start = TryAllocate<std::int64_t>(cells + 1);
  if (!start) return false;
  std::fill_n(start.get(), cells + 1, 0);
  for (int s = 0; s < solidCount; ++s) {
    const Tri& t = tris[static_cast<std::size_t>(solid[s])];
    for (int cy = cellY(t.minY); cy <= cellY(t.maxY); ++cy)
      for (int cx = cellX(t.minX); cx <= cellX(t.maxX); ++cx)
        ++start[static_cast<std::size_t>(cy) * cellsX + static_cast<std::size_t>(cx) + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  auto entries = TryAllocate<int>(static_cast<std::size_t>(start[cells]));
  auto fillAt = TryAllocate<std::int64_t>(cells);
  if (!entries || !fillAt) return false;
  std::copy_n(start.get(), cells, fillAt.get());
  for (int s = 0; s < solidCount; ++s) {
    const int f = solid[s];
    const Tri& t = tris[static_cast<std::size_t>(f)];
    for (int cy = cellY(t.minY); cy <= cellY(t.maxY); ++cy)
      for (int cx = cellX(t.minX); cx <= cellX(t.maxX); ++cx)
        entries[static_cast<std::size_t>(
            fillAt[static_cast<std::size_t>(cy) * cellsX + static_cast<std::size_t>(cx)]++)] = f;
  }

  // Pairs within each cell, rows of cells over threads. A flag only ever goes from 0 to 1,
  // so the outcome does not depend on which thread sets it first.
  auto overlapping = TryAllocate<std::atomic<std::uint8_t>>(static_cast<std::size_t>(faces));
  if (!overlapping) return false;
  for (int f = 0; f < faces; ++f)
    overlapping[static_cast<std::size_t>(f)].store(0, std::memory_order_relaxed);
  extras::ParallelFor(cellsY, threads, 1, [&](int cy0, int cy1) {
    for (int cy = cy0; cy < cy1; ++cy)
      for (int cx = 0; cx < cellsX; ++cx) {
        const std::size_t c = static_cast<std::size_t>(cy) * cellsX + static_cast<std::size_t>(cx);
        for (std::int64_t i = start[c]; i < start[c + 1]; ++i) {
          const int fa = entries[static_cast<std::size_t>(i)];
          const Tri& a = tris[static_cast<std::size_t>(fa)];
          for (std::int64_t j = i + 1; j < start[c + 1]; ++j) {
            const int fb = entries[static_cast<std::size_t>(j)];
            const Tri& b = tris[static_cast<std::size_t>(fb)];
            if (a.maxX <= b.minX || b.maxX <= a.minX || a.maxY <= b.minY || b.maxY <= a.minY) continue;
            // Test the pair only in the cell of the lower-left corner of the boxes' overlap
            // (cells grow with the coordinate, so that is the larger of the two start cells).
            if (std::max(a.cellX0, b.cellX0) != cx || std::max(a.cellY0, b.cellY0) != cy) continue;
            if (overlapping[static_cast<std::size_t>(fa)].load(std::memory_order_relaxed) &&
                overlapping[static_cast<std::size_t>(fb)].load(std::memory_order_relaxed))
              continue;
            if (!InteriorsOverlap(a, b)) continue;
            overlapping[static_cast<std::size_t>(fa)].store(1, std::memory_order_relaxed);
            overlapping[static_cast<std::size_t>(fb)].store(1, std::memory_order_relaxed);
          }
        }
      }
  });
  for (int f = 0; f < faces; ++f)
    if (overlapping[static_cast<std::size_t>(f)].load(std::memory_order_relaxed))
      (*problems)[static_cast<std::size_t>(f)] |= kFaceOverlapping;
  return true;
}
