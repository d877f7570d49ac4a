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
void BuildPyramid(const Levels& lv, const std::uint16_t* level0, std::vector<std::vector<std::uint16_t>>& g,
                  BandWorkers& workers, Scratch& scratch, const std::vector<char>* changed = nullptr,
                  const std::vector<std::vector<std::uint16_t>>* same = nullptr) {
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

}  // namespace

bool MergePhotoLayers(int width, int height, int cameras, const std::int32_t* labels,
                      const std::uint16_t* mosaic, const PaintLayer& paint, BandWorkers& workers,
                      std::uint16_t* out) {
  if (width <= 0 || height <= 0) return true;
  Levels lv;
  lv.top = SplineTopLevel(width, height);
  lv.w[0] = width;
  lv.h[0] = height;
  for (int k = 1; k <= lv.top; ++k) {
    lv.w[k] = lv.w[k - 1] / 2;
    lv.h[k] = lv.h[k - 1] / 2;
  }
  const std::size_t n0 = lv.pixels(0);
  try {
    Scratch scratch(workers.Workers(), width);
    std::vector<std::vector<std::uint16_t>> gm(lv.top + 1), gc(lv.top + 1);
    std::vector<std::vector<std::int32_t>> band(lv.top + 1);
    for (int k = 1; k <= lv.top; ++k) {
      gm[k].resize(4 * lv.pixels(k));
      gc[k].resize(4 * lv.pixels(k));
      band[k].resize(4 * lv.pixels(k));
    }
    std::vector<std::uint16_t> layer(4 * n0);
    std::vector<std::uint16_t> expandedOwn(lv.top > 0 ? 4 * n0 : 0);  // level 0: E(G_label(1))

    // The mosaic's pyramid and bands: L_M(k) = G_M(k) - E(G_M(k + 1)), the top level G_M.
    BuildPyramid(lv, mosaic, gm, workers, scratch);
    for (int k = 1; k <= lv.top; ++k) {
      std::int32_t* b = band[k].data();
      const std::uint16_t* g = gm[k].data();
      if (k == lv.top) {
        for (std::size_t i = 0; i < 4 * lv.pixels(k); ++i) b[i] = g[i];
        continue;
      }
      workers.Run(lv.h[k], 4, [&](int first, int last, int worker) {
        for (int y = first; y < last; ++y)
          ExpandImageRow(gm[k + 1].data(), lv.w[k + 1], lv.h[k + 1], y,
                         b + 4 * static_cast<std::size_t>(y) * lv.w[k], scratch[worker]);
        for (std::size_t i = 4 * static_cast<std::size_t>(first) * lv.w[k];
             i < 4 * static_cast<std::size_t>(last) * lv.w[k]; ++i)
          b[i] = g[i] - b[i];
      });
    }

    std::vector<std::vector<std::int32_t>> rowBuffer(
        static_cast<std::size_t>(workers.Workers()),
        std::vector<std::int32_t>(8 * static_cast<std::size_t>(width)));
    // Per camera the rows of each level its mask can reach: level 0's rows that hold a texel
    // it won, then each level's rows whose reduction reads such a row.
    std::vector<std::vector<std::vector<char>>> rows(static_cast<std::size_t>(cameras));
    for (auto& r : rows) {
      r.resize(lv.top + 1);
      for (int k = 0; k <= lv.top; ++k) r[k].assign(static_cast<std::size_t>(lv.h[k]), 0);
    }
    workers.Run(height, 16, [&](int first, int last, int) {
      for (int y = first; y < last; ++y)
        for (int x = 0; x < width; ++x) {
          const std::int32_t c = labels[static_cast<std::size_t>(y) * width + x];
          if (c >= 0 && c < cameras) rows[c][0][y] = 1;  // each row written by its own worker
        }
    });
    for (auto& r : rows)
      for (int k = 1; k <= lv.top; ++k)
        for (int y = 0; y < lv.h[k]; ++y)
          for (int s = std::max(0, 2 * y - 2); s <= std::min(lv.h[k - 1] - 1, 2 * y + 2) && !r[k][y]; ++s)
            r[k][y] = r[k - 1][s];

    // The layer between photos: the mosaic with alpha 0.
    workers.Run(height, 16, [&](int first, int last, int) {
      for (std::size_t t = static_cast<std::size_t>(first) * width;
           t < static_cast<std::size_t>(last) * width; ++t) {
        std::memcpy(&layer[4 * t], &mosaic[4 * t], 3 * sizeof(std::uint16_t));
        layer[4 * t + 3] = 0;
      }
    });
    std::vector<char> changedRows(static_cast<std::size_t>(height), 0);
    for (int c = 0; c < cameras; ++c) {
      const std::vector<std::vector<char>>& reach = rows[c];
      if (std::find(reach[0].begin(), reach[0].end(), 1) == reach[0].end()) continue;  // it won nothing
      std::fill(changedRows.begin(), changedRows.end(), 0);
      paint(c, layer.data(), false, changedRows.data(), workers);
      if (lv.top > 0) BuildPyramid(lv, layer.data(), gc, workers, scratch, &changedRows, &gm);
      paint(c, layer.data(), true, changedRows.data(), workers);
      if (lv.top == 0) continue;

      // Level 0: the expansion of the camera's level 1 on the texels it won.
      workers.Run(height, 4, [&](int first, int last, int) {
        for (int y = first; y < last; ++y) {
          if (!reach[0][y]) continue;
          const std::size_t base = static_cast<std::size_t>(y) * width;
          for (int x = 0; x < width; ++x) {
            if (labels[base + x] != c) continue;
            std::int32_t e[3];
            ExpandedPixel(gc[1].data(), lv.w[1], lv.h[1], x, y, e);
            for (int ch = 0; ch < 3; ++ch)
              expandedOwn[4 * (base + x) + ch] = static_cast<std::uint16_t>(e[ch]);
          }
        }
      });
      // Levels 1 ... top: the masked band differences.
      for (int k = 1; k <= lv.top; ++k) {
        const int w = lv.w[k];
        workers.Run(lv.h[k], 4, [&](int first, int last, int worker) {
          std::int32_t* ex = rowBuffer[worker].data();
          std::int32_t* exM = ex + 4 * static_cast<std::size_t>(w);
          for (int y = first; y < last; ++y) {
            if (!reach[k][y]) continue;
            const std::size_t base = static_cast<std::size_t>(y) * w;
            const std::uint16_t* g = &gc[k][4 * base];
            const std::uint16_t* m = &gm[k][4 * base];
            std::int32_t* b = &band[k][4 * base];
            if (k < lv.top) {
              ExpandImageRow(gc[k + 1].data(), lv.w[k + 1], lv.h[k + 1], y, ex, scratch[worker]);
              ExpandImageRow(gm[k + 1].data(), lv.w[k + 1], lv.h[k + 1], y, exM, scratch[worker]);
            }
            for (int x = 0; x < w; ++x) {
              const std::int32_t t = g[4 * x + 3];
              if (t == 0) continue;
              for (int ch = 0; ch < 3; ++ch) {
                const int i = 4 * x + ch;
                std::int32_t d = static_cast<std::int32_t>(g[i]) - m[i];
                if (k < lv.top) d -= ex[i] - exM[i];
                b[i] += Weighted(d, t);
              }
            }
          }
        });
      }
    }

    // Collapse: C(top) = B(top), C(k) = B(k) + E(C(k + 1)), and at level 0 the texel's own
    // band M - E(G_label(1)) plus E(C(1)).
    for (int k = lv.top - 1; k >= 1; --k) {
      const int w = lv.w[k];
      workers.Run(lv.h[k], 4, [&](int first, int last, int worker) {
        std::int32_t* ex = rowBuffer[worker].data();
        for (int y = first; y < last; ++y) {
          const std::size_t base = static_cast<std::size_t>(y) * w;
          ExpandImageRow(band[k + 1].data(), lv.w[k + 1], lv.h[k + 1], y, ex, scratch[worker]);
          std::int32_t* b = &band[k][4 * base];
          for (int i = 0; i < 4 * w; ++i) b[i] += ex[i];
        }
      });
    }
    workers.Run(height, 4, [&](int first, int last, int worker) {
      std::int32_t* ex = rowBuffer[worker].data();
      for (int y = first; y < last; ++y) {
        const std::size_t base = static_cast<std::size_t>(y) * width;
        if (lv.top > 0) ExpandImageRow(band[1].data(), lv.w[1], lv.h[1], y, ex, scratch[worker]);
        for (int x = 0; x < width; ++x) {
          const std::size_t t = base + x;
          if (labels[t] < 0) continue;
          for (int ch = 0; ch < 3; ++ch) {
            std::int32_t v = mosaic[4 * t + ch];
            if (lv.top > 0) v += ex[4 * x + ch] - expandedOwn[4 * t + ch];
            out[4 * t + ch] = static_cast<std::uint16_t>(std::clamp(v, 0, 0xffff));
          }
          out[4 * t + 3] = 0xffff;
        }
      }
    });
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
