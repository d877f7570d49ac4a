// Wide and anti-aliased strokes: a capsule around the segment between two pixel centres,
// scanned row by row over the part of each row the capsule can reach (so the work follows
// the stroke's area), each pixel's coverage from its centre's distance to the segment and
// composited "over" what is below. Width 1 without anti-aliasing is the Bresenham walk.
#include "extras/passes/stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "extras/passes/straight_alpha_over.h"
#include "raster/line.h"

namespace {

std::int64_t FloorMod(std::int64_t a, std::int64_t m) {
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

struct Capsule {
  double ax, ay, vx, vy, len2;  // start, direction (end - start), its squared length
  double halfWidth;
  bool antialias;

  // Alpha of the pixel whose centre is (px, py): 0 outside the stroke.
  std::uint32_t Alpha(double px, double py) const {
    const double wx = px - ax, wy = py - ay;
    double t = len2 > 0 ? (wx * vx + wy * vy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = wx - t * vx, ey = wy - t * vy;
    const double d = std::sqrt(ex * ex + ey * ey);
    if (!antialias) return d <= halfWidth ? extras::kAlphaMax : 0;
    const double coverage = std::clamp(halfWidth + 0.5 - d, 0.0, 1.0);
    return static_cast<std::uint32_t>(coverage * 65535.0 + 0.5);
  }
};

}  // namespace

void DrawStroke(Bitmap* image, int x0, int y0, int x1, int y1, int r, int g, int b,
                const StrokeStyle& style) {
  const int width = std::clamp(style.width, 1, kMaxStrokeWidth);
  if (width == 1 && !style.antialias) {
    DrawLine(x0, y0, x1, y1, r, g, b, image, style.wrap ? 1 : 0);
    return;
  }
  const int imageWidth = image->Width(), imageHeight = image->Height();
  if (imageWidth <= 0 || imageHeight <= 0) return;
  const std::uint32_t sr = static_cast<std::uint32_t>(r) & 0xFFFF,
                      sg = static_cast<std::uint32_t>(g) & 0xFFFF,
                      sb = static_cast<std::uint32_t>(b) & 0xFFFF;

  // Set up the capsule: pixel centres for odd widths, pixel corners for even ones.
  const double shift = (width % 2 == 0) ? 1.0 : 0.5;
  Capsule capsule;
  capsule.ax = x0 + shift;
  capsule.ay = y0 + shift;
  capsule.vx = static_cast<double>(x1) - x0;
  capsule.vy = static_cast<double>(y1) - y0;
  capsule.len2 = capsule.vx * capsule.vx + capsule.vy * capsule.vy;
  capsule.halfWidth = width / 2.0;
  capsule.antialias = style.antialias;
  // How far from the segment a centre can be and still get some coverage (one more pixel
  // for safety: the span bounds below are only an outer bound).
  const double reach = capsule.halfWidth + (style.antialias ? 0.5 : 0.0);

  const double minY = std::min(capsule.ay, capsule.ay + capsule.vy),
               maxY = std::max(capsule.ay, capsule.ay + capsule.vy);
  std::int64_t rowFirst = static_cast<std::int64_t>(std::floor(minY - reach - 0.5));
  std::int64_t rowLast = static_cast<std::int64_t>(std::ceil(maxY + reach - 0.5));
  if (!style.wrap) {
    rowFirst = std::max<std::int64_t>(rowFirst, 0);
    rowLast = std::min<std::int64_t>(rowLast, imageHeight - 1);
  }

  std::vector<BMM_Color_64> run;
  try {
    run.reserve(static_cast<std::size_t>(imageWidth));  // no piece is longer than a row
  } catch (...) {
    return;
  }
  for (std::int64_t j = rowFirst; j <= rowLast; ++j) {
    const double py = static_cast<double>(j) + 0.5;
    // The columns of segment points within `reach` rows of this row's centres.
    double xa, xb;
    if (capsule.vy == 0) {
      if (std::fabs(capsule.ay - py) > reach) continue;
      xa = std::min(capsule.ax, capsule.ax + capsule.vx);
      xb = std::max(capsule.ax, capsule.ax + capsule.vx);
    } else {
      double ta = (py - reach - capsule.ay) / capsule.vy, tb = (py + reach - capsule.ay) / capsule.vy;
      if (ta > tb) std::swap(ta, tb);
      ta = std::max(ta, 0.0);
      tb = std::min(tb, 1.0);
      if (ta > tb) continue;
      xa = capsule.ax + ta * capsule.vx;
      xb = capsule.ax + tb * capsule.vx;
      if (xa > xb) std::swap(xa, xb);
    }
    std::int64_t first = static_cast<std::int64_t>(std::floor(xa - reach - 0.5));
    std::int64_t last = static_cast<std::int64_t>(std::ceil(xb + reach - 0.5));
    if (!style.wrap) {
      first = std::max<std::int64_t>(first, 0);
      last = std::min<std::int64_t>(last, imageWidth - 1);
    }
    if (first > last) continue;
    const int row = static_cast<int>(style.wrap ? FloorMod(j, imageHeight) : j);

    // The run in pieces that each lie in one copy of the image's width.
    for (std::int64_t pieceFirst = first; pieceFirst <= last;) {
      const std::int64_t column = style.wrap ? FloorMod(pieceFirst, imageWidth) : pieceFirst;
      const std::int64_t n = std::min<std::int64_t>(last - pieceFirst + 1, imageWidth - column);
      run.resize(static_cast<std::size_t>(n));
      image->GetPixels(static_cast<int>(column), row, static_cast<int>(n), run.data());
      bool changed = false;
      for (std::int64_t k = 0; k < n; ++k) {
        const std::uint32_t alpha = capsule.Alpha(static_cast<double>(pieceFirst + k) + 0.5, py);
        if (alpha == 0) continue;
        extras::Over(&run[static_cast<std::size_t>(k)], sr, sg, sb, alpha);
        changed = true;
      }
      if (changed) image->PutPixels(static_cast<int>(column), row, static_cast<int>(n), run.data());
      pieceFirst += n;
    }
  }
}
