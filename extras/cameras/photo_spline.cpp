// The many-photo multiresolution spline (Burt and Adelson's spline with one mask per photo).
//
// Kept for the whole merge: the mosaic's Gaussian pyramid (16-bit), the running blended band
// pyramid from level 1 up (32-bit, starting as the mosaic's own bands), and at level 0 the
// expansion of the winning photo's level 1 (16-bit). Each photo in turn: its layer, its
// Gaussian pyramid, and its masked band differences added to the running pyramid, rows where
// its mask is zero skipped. Memory: about 8 + 3 + 8 + 4 bytes per texel besides the layers;
// work per photo: one reduction pyramid and the expansions of the rows its mask reaches.
#include "extras/cameras/photo_spline.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "extras/cameras/expanded_pixel.h"
#include "extras/cameras/raw_vector.h"
#include "spline/fused_pyramid.h"
#include "spline/pyramid_depth.h"
#include "spline/row_bands.h"

namespace {

constexpr int kMaxLevels = 8;

struct Levels {
  int top = 0;
  int w[kMaxLevels] = {}, h[kMaxLevels] = {};
  std::size_t pixels(int k) const { return static_cast<std::size_t>(w[k]) * h[k]; }
};

// Per-worker scratch rows of the fused kernels.
class Scratch {
 public:
  Scratch(int workers, int width) : bytes_(FusedScratch::Bytes(width)) {
    storage_.resize(static_cast<std::size_t>(workers) * bytes_);
    for (int i = 0; i < workers; ++i) scratch_.emplace_back(storage_.data() + i * bytes_, width);
  }
  FusedScratch& operator[](int worker) { return scratch_[worker]; }

 private:
  std::size_t bytes_;
  std::vector<unsigned char> storage_;
  std::vector<FusedScratch> scratch_;
};

// Levels 1 ... top of a Gaussian pyramid whose level 0 is given. With `changed` (level 0's
// rows where level 0 differs from the mosaic's, whose pyramid is `same`), only the rows whose
// reduction reads a changed row are reduced; the others are the mosaic's with alpha 0 (a
// layer's alpha is 0 wherever it agrees with the mosaic).
void BuildPyramid(const Levels& lv, const std::uint16_t* level0, std::vector<RawVector<std::uint16_t>>& g,
                  BandWorkers& workers, Scratch& scratch, const std::vector<char>* changed = nullptr,
                  const std::vector<RawVector<std::uint16_t>>* same = nullptr) {
  const std::uint16_t* below = level0;
  std::vector<char> rowsBelow, rows;
  if (changed) rowsBelow = *changed;
  for (int k = 1; k <= lv.top; ++k) {
    std::uint16_t* dst = g[k].data();
    if (changed) {
      rows.assign(static_cast<std::size_t>(lv.h[k]), 0);
      for (int y = 0; y < lv.h[k]; ++y)
        for (int s = std::max(0, 2 * y - 2); s <= std::min(lv.h[k - 1] - 1, 2 * y + 2) && !rows[y]; ++s)
          rows[y] = rowsBelow[s];
    }
    workers.Run(lv.h[k], 4, [&](int first, int last, int worker) {
      for (int y = first; y < last; ++y) {
        if (!changed || rows[y]) {
          ReduceRows(below, lv.w[k - 1], lv.h[k - 1], dst, y, y + 1, scratch[worker]);
          continue;
        }
        const std::size_t at = 4 * static_cast<std::size_t>(y) * lv.w[k];
        const std::uint16_t* from = (*same)[k].data() + at;
        for (int x = 0; x < lv.w[k]; ++x) {
          std::memcpy(dst + at + 4 * x, from + 4 * x, 3 * sizeof(std::uint16_t));
          dst[at + 4 * x + 3] = 0;
        }
      }
    });
    below = dst;
    if (changed) rowsBelow.swap(rows);
  }
}

// t (L_c - L_M) / 0xffff, truncated toward zero: exact in a double (|product| < 2^34).
inline std::int32_t Weighted(std::int32_t difference, std::int32_t t) {
  const double s = static_cast<double>(difference) * t;
  return static_cast<std::int32_t>(s / 65535.0);
}

// The running state of one merge, step by step.
class Merge {
 public:
  Merge(int width, int height, int cameras, const std::int32_t* labels, const std::uint16_t* mosaic,
        BandWorkers& workers)
      : width_(width),
        height_(height),
        cameras_(cameras),
        labels_(labels),
        mosaic_(mosaic),
        workers_(workers),
        scratch_(workers.Workers(), width) {
    lv_.top = SplineTopLevel(width, height);
    lv_.w[0] = width;
    lv_.h[0] = height;
    for (int k = 1; k <= lv_.top; ++k) {
      lv_.w[k] = lv_.w[k - 1] / 2;
      lv_.h[k] = lv_.h[k - 1] / 2;
    }
    gm_.resize(lv_.top + 1);
    gc_.resize(lv_.top + 1);
    band_.resize(lv_.top + 1);
    for (int k = 1; k <= lv_.top; ++k) {
      gm_[k].resize(4 * lv_.pixels(k));
      gc_[k].resize(4 * lv_.pixels(k));
      band_[k].resize(4 * lv_.pixels(k));
    }
    layer_.resize(4 * lv_.pixels(0));
    expandedOwn_.resize(lv_.top > 0 ? 4 * lv_.pixels(0) : 0);
    rowBuffer_.assign(static_cast<std::size_t>(workers.Workers()),
                      std::vector<std::int32_t>(8 * static_cast<std::size_t>(width)));
    changedRows_.assign(static_cast<std::size_t>(height), 0);
  }

  // The mosaic's pyramid and bands: L_M(k) = G_M(k) - E(G_M(k + 1)), the top level G_M.
  void MosaicBands() {
    BuildPyramid(lv_, mosaic_, gm_, workers_, scratch_);
    for (int k = 1; k <= lv_.top; ++k) {
      std::int32_t* b = band_[k].data();
      const std::uint16_t* g = gm_[k].data();
      if (k == lv_.top) {
        for (std::size_t i = 0; i < 4 * lv_.pixels(k); ++i) b[i] = g[i];
        continue;
      }
      workers_.Run(lv_.h[k], 4, [&](int first, int last, int worker) {
        for (int y = first; y < last; ++y)
          ExpandImageRow(gm_[k + 1].data(), lv_.w[k + 1], lv_.h[k + 1], y,
                         b + 4 * static_cast<std::size_t>(y) * lv_.w[k], scratch_[worker]);
        for (std::size_t i = 4 * static_cast<std::size_t>(first) * lv_.w[k];
             i < 4 * static_cast<std::size_t>(last) * lv_.w[k]; ++i)
          b[i] = g[i] - b[i];
      });
    }
  }

  // Per camera the rows of each level its mask can reach: level 0's rows that hold a texel it
  // won, then each level's rows whose reduction reads such a row. And the layer between
  // photos: the mosaic with alpha 0.
  void ReachAndLayer() {
    rows_.assign(static_cast<std::size_t>(cameras_), {});
    for (auto& r : rows_) {
      r.resize(lv_.top + 1);
      for (int k = 0; k <= lv_.top; ++k) r[k].assign(static_cast<std::size_t>(lv_.h[k]), 0);
    }
    workers_.Run(height_, 16, [&](int first, int last, int) {
      for (int y = first; y < last; ++y)
        for (int x = 0; x < width_; ++x) {
          const std::int32_t c = labels_[static_cast<std::size_t>(y) * width_ + x];
          if (c >= 0 && c < cameras_) rows_[c][0][y] = 1;  // each row written by its own worker
        }
    });
    for (auto& r : rows_)
      for (int k = 1; k <= lv_.top; ++k)
        for (int y = 0; y < lv_.h[k]; ++y)
          for (int s = std::max(0, 2 * y - 2); s <= std::min(lv_.h[k - 1] - 1, 2 * y + 2) && !r[k][y]; ++s)
            r[k][y] = r[k - 1][s];
    workers_.Run(height_, 16, [&](int first, int last, int) {
      for (std::size_t t = static_cast<std::size_t>(first) * width_;
           t < static_cast<std::size_t>(last) * width_; ++t) {
        std::memcpy(&layer_[4 * t], &mosaic_[4 * t], 3 * sizeof(std::uint16_t));
        layer_[4 * t + 3] = 0;
      }
    });
  }

  // Camera c's layer, its pyramid, and its masked bands added in.
  void AddCamera(int c, const PaintLayer& paint) {
    const std::vector<std::vector<char>>& reach = rows_[c];
    if (std::find(reach[0].begin(), reach[0].end(), 1) == reach[0].end()) return;  // it won nothing
    std::fill(changedRows_.begin(), changedRows_.end(), 0);
    paint(c, layer_.data(), false, changedRows_.data(), workers_);
    if (lv_.top > 0) BuildPyramid(lv_, layer_.data(), gc_, workers_, scratch_, &changedRows_, &gm_);
    paint(c, layer_.data(), true, changedRows_.data(), workers_);
    if (lv_.top == 0) return;
    LevelZero(c);
    for (int k = 1; k <= lv_.top; ++k) Level(c, k);
  }

  // Collapse: C(top) = B(top), C(k) = B(k) + E(C(k + 1)), and at level 0 the texel's own band
  // M - E(G_label(1)) plus E(C(1)).
  void Collapse(std::uint16_t* out) {
    for (int k = lv_.top - 1; k >= 1; --k) {
      const int w = lv_.w[k];
      workers_.Run(lv_.h[k], 4, [&](int first, int last, int worker) {
        std::int32_t* ex = rowBuffer_[worker].data();
        for (int y = first; y < last; ++y) {
          ExpandImageRow(band_[k + 1].data(), lv_.w[k + 1], lv_.h[k + 1], y, ex, scratch_[worker]);
          std::int32_t* b = &band_[k][4 * static_cast<std::size_t>(y) * w];
          for (int i = 0; i < 4 * w; ++i) b[i] += ex[i];
        }
      });
    }
    workers_.Run(height_, 4, [&](int first, int last, int worker) {
      std::int32_t* ex = rowBuffer_[worker].data();
      for (int y = first; y < last; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * width_;
        if (lv_.top > 0) ExpandImageRow(band_[1].data(), lv_.w[1], lv_.h[1], y, ex, scratch_[worker]);
        for (int x = 0; x < width_; ++x) {
          const std::size_t t = base + x;
          if (labels_[t] < 0) continue;
          for (int ch = 0; ch < 3; ++ch) {
            std::int32_t v = mosaic_[4 * t + ch];
            if (lv_.top > 0) v += ex[4 * x + ch] - expandedOwn_[4 * t + ch];
            out[4 * t + ch] = static_cast<std::uint16_t>(std::clamp(v, 0, 0xffff));
          }
          out[4 * t + 3] = 0xffff;
        }
      }
    });
  }

 private:
  // Level 0: the expansion of camera c's level 1 on the texels it won.
  void LevelZero(int c) {
    workers_.Run(height_, 4, [&](int first, int last, int) {
      for (int y = first; y < last; ++y) {
        if (!rows_[c][0][y]) continue;
        const std::size_t base = static_cast<std::size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
          if (labels_[base + x] != c) continue;
          std::int32_t e[3];
          ExpandedPixel(gc_[1].data(), lv_.w[1], lv_.h[1], x, y, e);
          for (int ch = 0; ch < 3; ++ch)
            expandedOwn_[4 * (base + x) + ch] = static_cast<std::uint16_t>(e[ch]);
        }
      }
    });
  }

  // Level k >= 1: t_c (L_c - L_M) added to the blended band where c's reduced mask t_c is not 0.
  void Level(int c, int k) {
    const int w = lv_.w[k];
    workers_.Run(lv_.h[k], 4, [&](int first, int last, int worker) {
      std::int32_t* ex = rowBuffer_[worker].data();
      std::int32_t* exM = ex + 4 * static_cast<std::size_t>(w);
      for (int y = first; y < last; ++y) {
        if (!rows_[c][k][y]) continue;
        const std::size_t base = static_cast<std::size_t>(y) * w;
        const std::uint16_t* g = &gc_[k][4 * base];
        const std::uint16_t* m = &gm_[k][4 * base];
        std::int32_t* b = &band_[k][4 * base];
        if (k < lv_.top) {
          ExpandImageRow(gc_[k + 1].data(), lv_.w[k + 1], lv_.h[k + 1], y, ex, scratch_[worker]);
          ExpandImageRow(gm_[k + 1].data(), lv_.w[k + 1], lv_.h[k + 1], y, exM, scratch_[worker]);
        }
        for (int x = 0; x < w; ++x) {
          const std::int32_t t = g[4 * x + 3];
          if (t == 0) continue;
          for (int ch = 0; ch < 3; ++ch) {
            const int i = 4 * x + ch;
            std::int32_t d = static_cast<std::int32_t>(g[i]) - m[i];
            if (k < lv_.top) d -= ex[i] - exM[i];
            b[i] += Weighted(d, t);
          }
        }
      }
    });
  }

  int width_, height_, cameras_;
  const std::int32_t* labels_;
  const std::uint16_t* mosaic_;
  BandWorkers& workers_;
  Scratch scratch_;
  Levels lv_;
  std::vector<RawVector<std::uint16_t>> gm_, gc_;  // the mosaic's and the camera's Gaussians
  std::vector<RawVector<std::int32_t>> band_;      // the blended bands, from level 1 up
  RawVector<std::uint16_t> layer_;
  RawVector<std::uint16_t> expandedOwn_;  // level 0: E(G_label(1)), set and read on won texels only
  std::vector<std::vector<std::int32_t>> rowBuffer_;
  std::vector<std::vector<std::vector<char>>> rows_;  // per camera, level, row: reached
  std::vector<char> changedRows_;
};

}  // namespace

bool MergePhotoLayers(int width, int height, int cameras, const std::int32_t* labels,
                      const std::uint16_t* mosaic, const PaintLayer& paint, BandWorkers& workers,
                      std::uint16_t* out) {
  if (width <= 0 || height <= 0) return true;
  try {
    Merge merge(width, height, cameras, labels, mosaic, workers);
    merge.MosaicBands();
    merge.ReachAndLayer();
    for (int c = 0; c < cameras; ++c) merge.AddCamera(c, paint);
    merge.Collapse(out);  // every buffer was had before: nothing fails from here on
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
