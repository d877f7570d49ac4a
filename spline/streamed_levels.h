// The spline's steps on one thread without level 0, level 1's collapsed image or any collapsed
// level stored: level 0 is read from the bitmaps row by row into a ring (once for the
// reduction, again for the result), and each collapsed level is a ring of rows computed just
// before the level below expands them. Only the Gaussian levels 1 and up stay whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bitmap.h"
#include "spline/fused_pyramid.h"

// Rows of level 0 held at once: the five a reduced row needs, and the ones read ahead.
constexpr int kLevel0RingRows = 8;

// Rows of each collapsed level held at once: the three a row of the level below expands, and
// the one computed ahead.
constexpr int kCollapsedRingRows = 4;

// Reads the bitmap's w0 x h0 rows into ring (kLevel0RingRows rows) and reduces each row of
// level 1 into level1 as soon as the rows under it are in. Caller's thread only.
void ReduceFromBitmap(Bitmap* bitmap, int w0, int h0, std::uint16_t* ring, std::uint16_t* level1,
                      FusedScratch& scratch);

// The Gaussian levels 1 ... top of both pyramids and a ring for each collapsed level.
struct StreamedLevels {
  static constexpr int kMax = 8;
  int top = 0;  // at least 1
  int w[kMax] = {}, h[kMax] = {};
  const std::uint16_t* gm[kMax] = {};
  const std::uint16_t* go[kMax] = {};
  std::int32_t* ring[kMax] = {};  // kCollapsedRingRows rows of w[k] pixels each

  // Int32 values the rings of levels 1 ... top need together.
  static std::size_t RingValues(const int* widths, int top);
};

// Main's result two rows at a time: main's and other's rows of level 0 read again, blended with
// the expansions of level 1 and of its collapsed rows, limited and written back at once. With
// no level above (levels null: top 0) each row blends alone. rows holds four rows of level 0.
void CollapseFromBitmaps(Bitmap* main, Bitmap* other, int w0, int h0, std::uint16_t* rows,
                         const StreamedLevels* levels, FusedScratch& scratch);
