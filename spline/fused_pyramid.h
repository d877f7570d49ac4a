// Row kernels of the fast spline: the Gaussian reduction of one pyramid level and the fused
// collapse step (three expansions, band differences, blend and sum) computed row by row
// straight from the neighbouring levels, without the replicated, extended or band images the
// plain operations materialise. Every result equals the plain operations' bit for bit.
//
// Images here are RGBA rows without gaps, row 0 first: Gaussian levels as four uint16
// channels per pixel (the layout of BMM_Color_64), collapsed levels as four int32.
#pragma once

#include <cstddef>
#include <cstdint>

// Per-worker scratch for the kernels below, for levels up to width0 pixels wide.
struct FusedScratch {
  static std::size_t Bytes(int width0);  // storage one worker needs
  explicit FusedScratch(void* storage, int width0);

  std::int32_t* q[3];         // vertical sums, one row each
  std::int32_t* rows[5];      // border rows made explicit
  std::int32_t* expanded[3];  // expanded rows of the level above
  std::int32_t* zero;         // a row of zeros

  // Columns of the level above per span of the collapse, and the odd row's sums and expanded
  // span when two rows are collapsed at once.
  static constexpr int kSpanPixels = 128;
  std::int32_t* spanQ[3];
  std::int32_t* spanExpanded[3];
};

// Rows [first, last) of ReduceImage(src) into dst: src is width x height (both even, at least
// 2), dst (width / 2) x (height / 2).
void ReduceRows(const std::uint16_t* src, int width, int height, std::uint16_t* dst, int first,
                int last, FusedScratch& scratch);

// The same for an image held in a ring of ringRows rows: its row i lies at row i % ringRows of
// ring (rows of width pixels). Output row j needs rows 2 j - 2 ... 2 j + 2 (those inside the
// image) in place, and rows 0 ... 2 for the first output row.
void ReduceRingRows(const std::uint16_t* ring, int ringRows, int width, int height, std::uint16_t* dst,
                    int first, int last, FusedScratch& scratch);

// Row y (0 ... 2 height - 1) of ExpandImage(src) into out (2 width pixels of four channels,
// alpha expanded too): src is width x height, at least 1 x 1.
void ExpandImageRow(const std::uint16_t* src, int width, int height, int y, std::int32_t* out,
                    FusedScratch& scratch);
void ExpandImageRow(const std::int32_t* src, int width, int height, int y, std::int32_t* out,
                    FusedScratch& scratch);

// One level of the collapse, rows [first, last) of level k (width x height):
//   Lm = Gm(k) - Expand(Gm(k+1)), Lo = Go(k) - Expand(Go(k+1)), t = Go(k) alpha,
//   B = (Lo t + Lm (0xffff - t)) / 0xffff (64-bit exact, truncating), C(k) = B + Expand(C(k+1))
// for r, g, b. When `above` is null this is the top level: L = G and nothing is added.
// The result goes to outC (int32, alpha 0) when it is not null, otherwise it is limited to
// 0 ... 0xffff with alpha 0xffff and written over gm's rows (which are read first).
// gmAbove, goAbove, above: level k + 1, (width / 2) x (height / 2).
void CollapseRows(std::uint16_t* gm, const std::uint16_t* go, const std::uint16_t* gmAbove,
                  const std::uint16_t* goAbove, const std::int32_t* above, int width, int height,
                  std::int32_t* outC, int first, int last, FusedScratch& scratch);

// Row y of the same step from rows instead of whole images at level k: m and o are main's and
// other's row y (m also receives the result when it is limited), and row i of the collapsed
// level above lies at row i % aboveRows of aboveRing (aboveRows = height / 2 for a whole image;
// a ring needs rows y / 2 - 1 ... y / 2 + 1 of it, those inside the level, and rows 0 and 1
// for y = 0). CollapseRingRow writes the int32 result to out.
void CollapseRingRow(const std::uint16_t* m, const std::uint16_t* o, const std::uint16_t* gmAbove,
                     const std::uint16_t* goAbove, const std::int32_t* aboveRing, int aboveRows, int width,
                     int height, int y, std::int32_t* out, FusedScratch& scratch);
void CollapseLimitedRow(std::uint16_t* m, const std::uint16_t* o, const std::uint16_t* gmAbove,
                        const std::uint16_t* goAbove, const std::int32_t* aboveRing, int aboveRows, int width,
                        int height, int y, FusedScratch& scratch);

// Rows y (even) and y + 1 of the same at once, main's in m0 and m1, other's in o0 and o1; the
// result is that of the two rows one after the other.
void CollapseLimitedRowPair(std::uint16_t* m0, const std::uint16_t* o0, std::uint16_t* m1, const std::uint16_t* o1,
                            const std::uint16_t* gmAbove, const std::uint16_t* goAbove, const std::int32_t* aboveRing,
                            int aboveRows, int width, int height, int y, FusedScratch& scratch);
