// The pixels of one wide or anti-aliased stroke and their coverage, row by row: shared by
// DrawStroke (straight onto the image) and StrokeBatch (bands of rows in memory), so that
// both composite the same alpha at the same pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "extras/passes/straight_alpha_over.h"
#include "extras/passes/stroke.h"

namespace extras {

constexpr int kPieceLength = 256;  // pixels handed over at a time

inline std::int64_t FloorMod(std::int64_t a, std::int64_t m) {
  if (a >= 0 && a < m) return a;  // the common case, without a division
  const std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

class StrokeShape {
 public:
  // The capsule of `style` (width clamped) from pixel (x0, y0) to (x1, y1), for an image of
  // imageWidth x imageHeight (both at least 1).
  StrokeShape(int x0, int y0, int x1, int y1, const StrokeStyle& style, int imageWidth, int imageHeight)
      : wrap_(style.wrap), imageWidth_(imageWidth), imageHeight_(imageHeight) {
    const int width = std::clamp(style.width, 1, kMaxStrokeWidth);
    // Pixel centres for odd widths, pixel corners for even ones.
    const double shift = (width % 2 == 0) ? 1.0 : 0.5;
    ax_ = x0 + shift;
    ay_ = y0 + shift;
    vx_ = static_cast<double>(x1) - x0;
    vy_ = static_cast<double>(y1) - y0;
    len2_ = vx_ * vx_ + vy_ * vy_;
    const double len = std::sqrt(len2_);
    invLen_ = len > 0 ? 1.0 / len : 0.0;
    invLen2_ = len2_ > 0 ? 1.0 / len2_ : 0.0;
    halfWidth_ = width / 2.0;
    antialias_ = style.antialias;
    // How far from the segment a centre can be and still get some coverage.
    reach_ = halfWidth_ + (antialias_ ? 0.5 : 0.0);
    invVx_ = vx_ != 0 ? 1.0 / vx_ : 0.0;
    invVy_ = vy_ != 0 ? 1.0 / vy_ : 0.0;

    const double minY = std::min(ay_, ay_ + vy_), maxY = std::max(ay_, ay_ + vy_);
    rowFirst_ = FloorToInt(minY - reach_ - 0.5);
    rowLast_ = CeilToInt(maxY + reach_ - 0.5);
    if (!wrap_) {
      rowFirst_ = std::max<std::int64_t>(rowFirst_, 0);
      rowLast_ = std::min<std::int64_t>(rowLast_, imageHeight_ - 1);
    }
  }

  // Stroke rows rowFirst() to rowLast() (in wrap mode they land on row j mod height; in clip
  // mode they lie inside the image). Empty when rowFirst() > rowLast().
  std::int64_t rowFirst() const { return rowFirst_; }
  std::int64_t rowLast() const { return rowLast_; }
  bool wrap() const { return wrap_; }

  // The pixels of row j of the stroke: for every run of at most kPieceLength of its columns
  // that lies in one copy of the image's width, calls piece(imageRow, column, count, alpha),
  // alpha[k] being the alpha of pixel column + k (0: not covered; valid during the call).
  // Columns are visited left to right.
  template <typename Piece>
  void ForEachPiece(std::int64_t j, Piece piece) const {
    const double py = static_cast<double>(j) + 0.5;
    const double wy = py - ay_;
    double xa, xb;
    if (!RowInterval(wy, &xa, &xb)) return;
    // The columns whose centres i + 1/2 lie in [xa, xb].
    std::int64_t first = CeilToInt(xa - 0.5);
    std::int64_t last = FloorToInt(xb - 0.5);
    if (!wrap_) {
      first = std::max<std::int64_t>(first, 0);
      last = std::min<std::int64_t>(last, imageWidth_ - 1);
    }
    if (first > last) return;
    const int row = static_cast<int>(wrap_ ? FloorMod(j, imageHeight_) : j);
    std::uint32_t alpha[kPieceLength];
    for (std::int64_t pieceFirst = first; pieceFirst <= last;) {
      const std::int64_t column = wrap_ ? FloorMod(pieceFirst, imageWidth_) : pieceFirst;
      const int n = static_cast<int>(
          std::min<std::int64_t>({last - pieceFirst + 1, imageWidth_ - column, kPieceLength}));
      Alphas(static_cast<double>(pieceFirst) + 0.5 - ax_, wy, n, alpha);
      piece(row, static_cast<int>(column), n, static_cast<const std::uint32_t*>(alpha));
      pieceFirst += n;
    }
  }

  // An interval of x (image coordinates) that holds every centre of the row at wy (from the
  // start) within the reach of the segment: the hull of the
  // row's chords through the two end discs and through the band across the segment, widened
  // by a margin far above the rounding of these few operations. Alpha decides each pixel;
  // this only bounds the work. False when the row misses the stroke.
  bool RowInterval(double wy, double* xa, double* xb) const {
    constexpr double kMargin = 1e-6;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    const double r2 = reach_ * reach_;
    // With anti-aliasing a centre at the reach itself has coverage 0; without, a centre at
    // half the width is covered.
    const bool strict = antialias_;
    // The end discs.
    for (int end = 0; end < 2; ++end) {
      const double dy = wy - (end ? vy_ : 0.0);
      if (strict ? dy * dy >= r2 : dy * dy > r2) continue;
      const double half = std::sqrt(r2 - dy * dy);
      const double cx = ax_ + (end ? vx_ : 0.0);
      lo = std::min(lo, cx - half);
      hi = std::max(hi, cx + half);
    }
    // The band: 0 < along < len2 and |cross| < reach * len, both linear in x.
    if (len2_ > 0) {
      double bl = -HUGE_VAL, bh = HUGE_VAL;
      // along(x) = (x - ax) vx + wy vy
      if (vx_ != 0) {
        double a = -wy * vy_ * invVx_, b = (len2_ - wy * vy_) * invVx_;
        if (a > b) std::swap(a, b);
        bl = std::max(bl, ax_ + a);
        bh = std::min(bh, ax_ + b);
      } else if (!(wy * vy_ >= 0 && wy * vy_ <= len2_)) {
        bh = -HUGE_VAL;
      }
      // cross(x) = (x - ax) vy - wy vx
      const double reachLen = reach_ * len2_ * invLen_;
      if (vy_ != 0) {
        double a = (wy * vx_ - reachLen) * invVy_, b = (wy * vx_ + reachLen) * invVy_;
        if (a > b) std::swap(a, b);
        bl = std::max(bl, ax_ + a);
        bh = std::min(bh, ax_ + b);
      } else if (strict ? !(std::fabs(wy * vx_) < reachLen) : !(std::fabs(wy * vx_) <= reachLen)) {
        bh = -HUGE_VAL;
      }
      if (bl <= bh) {
        lo = std::min(lo, bl);
        hi = std::max(hi, bh);
      }
    }
    if (!(lo <= hi)) return false;
    *xa = lo - kMargin;
    *xb = hi + kMargin;
    return true;
  }

  // alpha[k] for the n pixels whose centres lie at (wx0 + k, wy) from the start (0: not
  // covered). d^2 = the least of the squared distances to the two ends and, where the centre
  // projects inside the segment, to its line (cross^2 / len^2); coverage from d as stated.
  void Alphas(double wx0, double wy, int n, std::uint32_t* alpha) const {
    // Two plain loops without branches, so that they vectorise.
    auto distance2 = [&](double wx) {
      const double along = wx * vx_ + wy * vy_;
      const double cross = wx * vy_ - wy * vx_;
      const double ex = wx - vx_, ey = wy - vy_;
      const bool inside = (along > 0) & (along < len2_);
      const double toLine = inside ? cross * cross * invLen2_ : HUGE_VAL;
      const double toStart = wx * wx + wy * wy, toEnd = ex * ex + ey * ey;
      const double toEnds = toStart < toEnd ? toStart : toEnd;
      return toEnds < toLine ? toEnds : toLine;
    };
    if (antialias_) {
      const double full = halfWidth_ + 0.5;
      for (int k = 0; k < n; ++k) {
        double coverage = full - std::sqrt(distance2(wx0 + k));
        coverage = coverage < 0.0 ? 0.0 : (coverage > 1.0 ? 1.0 : coverage);
        alpha[k] = static_cast<std::uint32_t>(static_cast<std::int32_t>(coverage * 65535.0 + 0.5));
      }
    } else {
      const double hw2 = halfWidth_ * halfWidth_;
      for (int k = 0; k < n; ++k) alpha[k] = distance2(wx0 + k) <= hw2 ? kAlphaMax : 0;
    }
  }

 private:
  static std::int64_t FloorToInt(double x) {
    const auto t = static_cast<std::int64_t>(x);
    return t - (static_cast<double>(t) > x ? 1 : 0);
  }
  static std::int64_t CeilToInt(double x) {
    const auto t = static_cast<std::int64_t>(x);
    return t + (static_cast<double>(t) < x ? 1 : 0);
  }

  bool wrap_;
  int imageWidth_, imageHeight_;
  double ax_, ay_, vx_, vy_, len2_, invLen_, invLen2_, halfWidth_, reach_, invVx_, invVy_;
  bool antialias_;
  std::int64_t rowFirst_, rowLast_;
};

}  // namespace extras
