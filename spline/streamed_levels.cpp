// The one-thread spline steps that keep level 0 and the collapsed levels as rings of rows.
#include "spline/streamed_levels.h"

namespace {

// Computes the rows of collapsed level k up to `last` that are not computed yet, in order,
// each after the rows of level k + 1 it expands (which need not be whole images: row i of
// level k expands rows i / 2 - 1 ... i / 2 + 1 of level k + 1, and rows 0 and 1 for i = 0).
class CollapsedRows {
 public:
  CollapsedRows(const StreamedLevels& levels, FusedScratch& scratch) : l_(levels), s_(scratch) {}

  void Upto(int k, int last) {
    const std::size_t stride = 4 * static_cast<std::size_t>(l_.w[k]);
    for (; next_[k] <= last; ++next_[k]) {
      const int i = next_[k];
      std::int32_t* out = l_.ring[k] + stride * (i % kCollapsedRingRows);
      if (k >= l_.top || k + 1 >= StreamedLevels::kMax) {  // the top (never above kMax - 1)
        CollapseRingRow(l_.gm[k] + stride * i, l_.go[k] + stride * i, nullptr, nullptr, nullptr, 0, l_.w[k],
                        l_.h[k], i, out, s_);
        continue;
      }
      const int above = (i + 2) / 2 < l_.h[k + 1] - 1 ? (i + 2) / 2 : l_.h[k + 1] - 1;
      Upto(k + 1, above);
      CollapseRingRow(l_.gm[k] + stride * i, l_.go[k] + stride * i, l_.gm[k + 1], l_.go[k + 1], l_.ring[k + 1],
                      kCollapsedRingRows, l_.w[k], l_.h[k], i, out, s_);
    }
  }

 private:
  const StreamedLevels& l_;
  FusedScratch& s_;
  int next_[StreamedLevels::kMax] = {};
};

}  // namespace

void ReduceFromBitmap(Bitmap* bitmap, int w0, int h0, std::uint16_t* ring, std::uint16_t* level1,
                      FusedScratch& scratch) {
  const std::size_t stride0 = 4 * static_cast<std::size_t>(w0);
  const int h1 = h0 / 2;
  int next = 0;  // the next row of level 1
  for (int y = 0; y < h0; ++y) {
    bitmap->GetPixels(0, y, w0, reinterpret_cast<BMM_Color_64*>(ring + stride0 * (y % kLevel0RingRows)));
    for (; next < h1 && (2 * next + 2 <= y || y == h0 - 1); ++next)
      ReduceRingRows(ring, kLevel0RingRows, w0, h0, level1, next, next + 1, scratch);
  }
}

std::size_t StreamedLevels::RingValues(const int* widths, int top) {
  std::size_t values = 0;
  for (int k = 1; k <= top; ++k) values += 4 * static_cast<std::size_t>(widths[k]) * kCollapsedRingRows;
  return values;
}

void CollapseFromBitmaps(Bitmap* main, Bitmap* other, int w0, int h0, std::uint16_t* rows,
                         const StreamedLevels* levels, FusedScratch& scratch) {
  const std::size_t stride0 = 4 * static_cast<std::size_t>(w0);
  auto row = [&](int i) { return rows + stride0 * i; };  // main's two rows, then other's
  auto get = [&](Bitmap* bitmap, int y, std::uint16_t* to) {
    bitmap->GetPixels(0, y, w0, reinterpret_cast<BMM_Color_64*>(to));
  };
  auto put = [&](int y, std::uint16_t* from) { main->PutPixels(0, y, w0, reinterpret_cast<BMM_Color_64*>(from)); };
  if (levels == nullptr) {
    for (int y = 0; y < h0; ++y) {
      get(main, y, row(0));
      get(other, y, row(2));
      CollapseLimitedRow(row(0), row(2), nullptr, nullptr, nullptr, 0, w0, h0, y, scratch);
      put(y, row(0));
    }
    return;
  }
  // With a level above, h0 is even: rows 2 i and 2 i + 1 expand the same collapsed rows.
  const StreamedLevels& l = *levels;
  CollapsedRows collapsed(l, scratch);
  for (int y = 0; y < h0; y += 2) {
    get(main, y, row(0));
    get(other, y, row(2));
    get(main, y + 1, row(1));
    get(other, y + 1, row(3));
    collapsed.Upto(1, (y + 3) / 2 < l.h[1] - 1 ? (y + 3) / 2 : l.h[1] - 1);
    CollapseLimitedRowPair(row(0), row(2), row(1), row(3), l.gm[1], l.go[1], l.ring[1], kCollapsedRingRows, w0, h0, y,
                           scratch);
    put(y, row(0));
    put(y + 1, row(1));
  }
}
