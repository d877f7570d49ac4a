// The face fill: each taken face's colour by mode, then every face scan-converted at its
// wireframe placement and composited "over" the image in face order. Faces are sorted into
// bands of rows (counting sort, face order kept inside a band); groups of bands are read
// from the image, composited band by band on threads, and written back.
#include "extras/passes/face_fill.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "extras/passes/face_coverage.h"
#include "extras/passes/face_problems.h"
#include "extras/passes/parallel_rows.h"
#include "extras/passes/straight_alpha_over.h"
#include "extras/passes/uv_islands.h"
#include "layout/layout_pixel_mapping.h"

namespace {

// Bands are the unit of work: one worker composites all of a band's rows, and a taller face is
// drawn piece by piece, once per band. FillOutlined sizes its span arrays from this, so no band
// may have more rows.
constexpr int kBandRows = 32;

// Sixteen hues that stay apart from one another on a dark or a light background.
constexpr FillColour kPalette[kFillPaletteSize] = {
    {0xE600, 0x1900, 0x4B00}, {0x3C00, 0xB400, 0x4B00}, {0x4300, 0x6300, 0xD800}, {0xFF00, 0xE100, 0x1900},
    {0xF500, 0x8200, 0x3100}, {0x9100, 0x1E00, 0xB400}, {0x4600, 0xF000, 0xF000}, {0xF000, 0x3200, 0xE600},
    {0xBC00, 0xF600, 0x0C00}, {0xFA00, 0xBE00, 0xD400}, {0x0000, 0x8000, 0x8000}, {0x9A00, 0x6300, 0x2400},
    {0x8000, 0x0000, 0x0000}, {0xAA00, 0xFF00, 0xC300}, {0x8000, 0x8000, 0x0000}, {0x0000, 0x0000, 0x8000},
};

template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t n) {
  // An empty request still gets one element, so null can only mean failure. Plain elements such as
  // int start out indeterminate and must be written before they are read.
  return std::unique_ptr<T[]>(new (std::nothrow) T[n == 0 ? 1 : n]);
}

// On false, corners may be unset or only partly written, so use them only after true.
bool MapFace(const FillLayout& layout, int f, int width, int height, LayoutPixel* corners) {
  if (!layout.faces || !layout.verts || f < 0 || f >= layout.faceCount) return false;
  if (layout.keep && !layout.keep[f]) return false;
  const TVFace& t = layout.faces[f];
  for (int k = 0; k < 3; ++k) {
    // The count is tested before the cast: a negative vertCount turned into a DWORD would be huge
    // and let bad indices through.
    if (layout.vertCount <= 0 || t.t[k] >= static_cast<DWORD>(layout.vertCount)) return false;
    if (!MapLayoutPixel(layout.verts[t.t[k]], width, height, &corners[k])) return false;
  }
  return true;
}

// One face's pixels in rows bandRow0..bandRow1-1: those with a 4-neighbour outside the
// face's pixels (its outline) in `edge`, the rest in `inside`. A triangle fills one span
// per row, so the rows just above and below the band tell the outline.
template <typename RowPixels>
void FillOutlined(const LayoutPixel* corners, int width, int height, int bandRow0, int bandRow1, FillColour inside,
                  FillColour edge, std::uint32_t alpha, RowPixels rowPixels) {
  // Row r sits in slot r - bandRow0 + 1: for a band starting at 32, row 31 is slot 0 and row 64
  // slot 33. ForEachFaceSpan skips unfilled rows and rows beyond the image, so the zeros must be
  // there first to make those slots empty spans. This is also why a face cut off by the top or
  // bottom of the image gets its outline there.
  int first[kBandRows + 2], end[kBandRows + 2];  // rows bandRow0 - 1 .. bandRow1
  std::fill_n(first, kBandRows + 2, 0);
  std::fill_n(end, kBandRows + 2, 0);
  extras::ForEachFaceSpan(corners, width, height, bandRow0 - 1, bandRow1 + 1, [&](int row, int f, int e) {
    first[row - bandRow0 + 1] = f;
    end[row - bandRow0 + 1] = e;
  });
  auto fills = [&](int k, int x) { return x >= first[k] && x < end[k]; };
  for (int row = std::max(bandRow0, 0); row < bandRow1; ++row) {
    const int k = row - bandRow0 + 1;
    BMM_Color_64* p = first[k] < end[k] ? rowPixels(row) : nullptr;
    for (int x = first[k]; x < end[k]; ++x) {
      // The span's two ends lack a left or right neighbour; the slots above and below settle the
      // rest. With columns 4 to 9 here, 6 to 10 above and 4 to 10 below, pixel 5 is outline and
      // pixel 6 is not.
      const bool outline = x == first[k] || x == end[k] - 1 || !fills(k - 1, x) || !fills(k + 1, x);
      const FillColour& c = outline ? edge : inside;
      extras::Over(&p[x], c.r, c.g, c.b, alpha);
    }
  }
}

}  // namespace

FillColour FillPaletteColour(int index) {
  const int i = index % kFillPaletteSize;
  // The remainder keeps the sign of index, so -1 gives -1 and is moved up to 15, while 17 gives 1.
  return kPalette[i < 0 ? i + kFillPaletteSize : i];
}

// Runs the same MapFace test as the fill and drops the corners, so the two cannot disagree.
bool FillFaceTaken(const FillLayout& layout, int f, int width, int height) {
  LayoutPixel corners[3];
  return MapFace(layout, f, width, height, corners);
}

bool FillLayoutFaces(Bitmap* image, const FillLayout& layout, FaceFillMode mode, int opacityPercent,
                     int threads, std::vector<std::uint8_t>* findings) {
  const std::uint32_t alpha = extras::OpacityAlpha(opacityPercent);
  // These early successes leave findings as the caller passed it.
  if (mode == FaceFillMode::Off || alpha == 0 || !layout.faces || layout.faceCount <= 0) return true;
  const int width = image->Width(), height = image->Height();
  if (width <= 0 || height <= 0) return true;
  const int faces = layout.faceCount;
  const std::size_t n = static_cast<std::size_t>(faces);

  // Placement and colour of every face.
  auto corners = TryAllocate<LayoutPixel>(3 * n);
  auto colour = TryAllocate<FillColour>(n);
  std::vector<std::uint8_t> taken, outlined;  // outlined: the face's outline in kCheckOutside
  try {
    taken.assign(n, 0);
    // Stays empty outside Check, which the drawing loop tests before it indexes.
    outlined.assign(mode == FaceFillMode::Check ? n : 0, 0);
  } catch (...) {
    return false;
  }
  if (!corners || !colour) return false;
  for (int f = 0; f < faces; ++f)
    taken[static_cast<std::size_t>(f)] =
        MapFace(layout, f, width, height, &corners[3 * static_cast<std::size_t>(f)]);

  switch (mode) {
    case FaceFillMode::Material:
      for (int f = 0; f < faces; ++f)
        colour[static_cast<std::size_t>(f)] =
            FillPaletteColour(layout.meshFaces ? layout.meshFaces[f].getMatID() : 0);
      break;
    case FaceFillMode::Island: {
      std::vector<int> island;
      if (!LayoutIslands(layout, taken, &island)) return false;
      for (int f = 0; f < faces; ++f)
        colour[static_cast<std::size_t>(f)] = FillPaletteColour(island[static_cast<std::size_t>(f)]);
      break;
    }
    case FaceFillMode::Check: {
      std::vector<std::uint8_t> problems;
      if (!FindFaceProblems(layout, taken, &problems, threads)) return false;
      for (int f = 0; f < faces; ++f) {
        const std::uint8_t p = problems[static_cast<std::size_t>(f)];
        // The order of the tests is the precedence of the colours.
        colour[static_cast<std::size_t>(f)] = (p & kFaceFlipped)       ? kCheckFlipped
                                              : (p & kFaceOverlapping) ? kCheckOverlapping
                                              : (p & kFaceOutside)     ? kCheckOutside
                                                                       : kCheckGood;
        // A face that is only outside already has the outside colour all over, so it needs no
        // separate outline.
        outlined[static_cast<std::size_t>(f)] = (p & kFaceOutside) && (p & (kFaceFlipped | kFaceOverlapping));
      }
      if (findings) {
        try {
          findings->assign(problems.begin(), problems.end());
        } catch (...) {
          return false;
        }
        // The extra bit tells a taken face without problems from a skipped one.
        for (std::size_t f = 0; f < n; ++f)
          if (taken[f]) (*findings)[f] |= kFaceTaken;
      }
      break;
    }
    case FaceFillMode::Off:
      return true;
  }

  // Faces into bands of rows, in face order within a band.
  const int bands = (height + kBandRows - 1) / kBandRows;
  // The extra slot lets band b's faces run from bandStart[b] up to bandStart[b + 1], the last band
  // included.
  auto bandStart = TryAllocate<std::size_t>(static_cast<std::size_t>(bands) + 1);
  if (!bandStart) return false;
  std::fill_n(bandStart.get(), bands + 1, 0);
  // Goes by corner rows alone, clamped to the image: at height 100, rows 20 to 70 give bands 0 to
  // 2. A face beside the image still gets bands, but yields no spans there.
  auto bandRange = [&](int f, int* b0, int* b1) {
    const LayoutPixel* c = &corners[3 * static_cast<std::size_t>(f)];
    const int minY = std::max(0, std::min({c[0].y, c[1].y, c[2].y}));
    const int maxY = std::min(height - 1, std::max({c[0].y, c[1].y, c[2].y}));
    if (minY > maxY) return false;
    *b0 = minY / kBandRows;
    *b1 = maxY / kBandRows;
    return true;
  };
  for (int f = 0; f < faces; ++f) {
    int b0, b1;
    if (!taken[static_cast<std::size_t>(f)] || !bandRange(f, &b0, &b1)) continue;
    for (int b = b0; b <= b1; ++b) ++bandStart[static_cast<std::size_t>(b) + 1];
  }
  // Counts were stored one slot up, so running sums become starts: 2, 0 and 3 faces, held as 0 2 0
  // 3, become 0 2 2 5.
  for (int b = 0; b < bands; ++b) bandStart[b + 1] += bandStart[b];
  auto bandFaces = TryAllocate<int>(bandStart[bands]);
  auto bandFill = TryAllocate<std::size_t>(static_cast<std::size_t>(bands));
  if (!bandFaces || !bandFill) return false;
  // The copy advances as faces are placed; bandStart must stay intact for the loops below.
  std::copy_n(bandStart.get(), bands, bandFill.get());
  // Must skip exactly the faces the counting pass skipped, or bands would spill into one another.
  // Rising f keeps face order within a band, on which the "over" result depends.
  for (int f = 0; f < faces; ++f) {
    int b0, b1;
    if (!taken[static_cast<std::size_t>(f)] || !bandRange(f, &b0, &b1)) continue;
    for (int b = b0; b <= b1; ++b) bandFaces[bandFill[b]++] = f;
  }

  // Groups of bands: read, composite on threads, write back.
  const int groupBands = std::max(1, std::min(bands, extras::ThreadCount(threads) * 2));
  const std::size_t w = static_cast<std::size_t>(width);
  // The last allocation here, made before any PutPixels, so a false answer leaves the image
  // untouched.
  auto pixels = TryAllocate<BMM_Color_64>(static_cast<std::size_t>(groupBands) * kBandRows * w);
  if (!pixels) return false;
  for (int g0 = 0; g0 < bands; g0 += groupBands) {
    const int g1 = std::min(bands, g0 + groupBands);
    const int rowBegin = g0 * kBandRows;
    auto rowPixels = [&](int y) { return pixels.get() + static_cast<std::size_t>(y - rowBegin) * w; };
    for (int b = g0; b < g1; ++b) {
      // The write-back makes the same test; a band skipped here has no valid pixels in the buffer.
      if (bandStart[b] == bandStart[b + 1]) continue;
      for (int y = b * kBandRows; y < std::min(height, (b + 1) * kBandRows); ++y)
        image->GetPixels(0, y, width, rowPixels(y));
    }
    // Each band's rows belong to one worker, so the shared buffer needs no lock and the order of
    // bands does not matter. The write-back below relies on every band being finished when this
    // returns.
    extras::ParallelFor(g1 - g0, threads, 1, [&](int i0, int i1) {
      for (int b = g0 + i0; b < g0 + i1; ++b) {
        const int bandRow0 = b * kBandRows, bandRow1 = std::min(height, bandRow0 + kBandRows);
        for (std::size_t i = bandStart[b]; i < bandStart[b + 1]; ++i) {
          const int f = bandFaces[i];
          const FillColour c = colour[static_cast<std::size_t>(f)];
          const LayoutPixel* faceCorners = &corners[3 * static_cast<std::size_t>(f)];
          if (!outlined.empty() && outlined[static_cast<std::size_t>(f)]) {
            FillOutlined(faceCorners, width, height, bandRow0, bandRow1, c, kCheckOutside, alpha, rowPixels);
            continue;
          }
          extras::ForEachFaceSpan(faceCorners, width, height, bandRow0, bandRow1, [&](int row, int first, int end) {
            BMM_Color_64* p = rowPixels(row);
            for (int x = first; x < end; ++x) extras::Over(&p[x], c.r, c.g, c.b, alpha);
          });
        }
      }
    });
    for (int b = g0; b < g1; ++b) {
      if (bandStart[b] == bandStart[b + 1]) continue;
      for (int y = b * kBandRows; y < std::min(height, (b + 1) * kBandRows); ++y)
        image->PutPixels(0, y, width, rowPixels(y));
    }
  }
  return true;
}
