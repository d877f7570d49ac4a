// The camera projection's steps in order, each timed for the report: texels, depth maps, face
// views, texel labels, exposure levelling, the merge and the seam figures.
#include "extras/cameras/camera_projection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "extras/cameras/camera_view.h"
#include "extras/cameras/exposure_levelling.h"
#include "extras/cameras/photo_spline.h"
#include "extras/cameras/seam_step.h"
#include "extras/cameras/surface_texels.h"
#include "extras/cameras/view_selection.h"
#include "host/thread_count.h"
#include "spline/row_bands.h"

namespace {

class StepClock {
 public:
  explicit StepClock(ProjectionFigures* figures) : figures_(figures), last_(Now()) {}
  void Done(const char* step) {
    const double now = Now();
    figures_->timings.emplace_back(step, now - last_);
    last_ = now;
  }

 private:
  static double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  ProjectionFigures* figures_;
  double last_;
};

std::uint16_t Levelled(std::uint16_t value, double gain) {
  return static_cast<std::uint16_t>(std::clamp(std::lround(value * gain), 0L, 0xffffL));
}

// Per camera, the tiles within reach of a texel it won. A photo's layer takes its own colours
// only there (elsewhere the mosaic's): its masked bands reach a texel from about 2^(k+2)
// texels away at level k, so the fine levels, which carry the seams, see its own colours,
// and the coarse ones, which carry what levelling already evened out, mostly the mosaic's.
// This keeps the layers' cost to the texels near each photo's own.
class NearTiles {
 public:
  static constexpr int kTile = 16, kReachTiles = 4;  // 64 texels
  NearTiles(const std::int32_t* labels, int width, int height, int cameras, BandWorkers& workers)
      : width_(width),
        height_(height),
        tilesX_((width + kTile - 1) / kTile),
        tilesY_((height + kTile - 1) / kTile),
        tiles_(static_cast<std::size_t>(cameras)) {
    const std::size_t count = static_cast<std::size_t>(tilesX_) * tilesY_;
    std::vector<char> won(static_cast<std::size_t>(cameras) * count, 0);
    workers.Run(tilesY_, 1, [&](int first, int last, int) {
      for (int y = first * kTile; y < std::min(height, last * kTile); ++y)
        for (int x = 0; x < width; ++x) {
          const int c = labels[static_cast<std::size_t>(y) * width + x];
          if (c >= 0) won[c * count + static_cast<std::size_t>(y / kTile) * tilesX_ + x / kTile] = 1;
        }
    });
    workers.Run(cameras, 1, [&](int first, int last, int) {
      std::vector<char> near(count);
      for (int c = first; c < last; ++c) {
        std::fill(near.begin(), near.end(), 0);
        for (int ty = 0; ty < tilesY_; ++ty)
          for (int tx = 0; tx < tilesX_; ++tx) {
            if (!won[c * count + static_cast<std::size_t>(ty) * tilesX_ + tx]) continue;
            for (int y = std::max(0, ty - kReachTiles); y <= std::min(tilesY_ - 1, ty + kReachTiles); ++y)
              for (int x = std::max(0, tx - kReachTiles); x <= std::min(tilesX_ - 1, tx + kReachTiles); ++x)
                near[static_cast<std::size_t>(y) * tilesX_ + x] = 1;
          }
        for (std::size_t t = 0; t < count; ++t)
          if (near[t]) tiles_[c].push_back(static_cast<int>(t));
      }
    });
  }
  // Sets rows[y] for every row of camera c's tiles.
  void MarkRows(int c, char* rows) const {
    for (int tile : tiles_[c]) {
      const int ty = tile / tilesX_;
      for (int y = ty * kTile; y < std::min(height_, (ty + 1) * kTile); ++y) rows[y] = 1;
    }
  }
  // Calls visit(texel) for every texel of camera c's tiles, the tiles shared out among the
  // workers (each texel visited once).
  template <typename Visit>
  void ForEachTexel(int c, BandWorkers& workers, Visit&& visit) const {
    const std::vector<int>& list = tiles_[c];
    workers.Run(static_cast<int>(list.size()), 4, [&](int first, int last, int) {
      for (int i = first; i < last; ++i) {
        const int tx = list[i] % tilesX_, ty = list[i] / tilesX_;
        for (int y = ty * kTile; y < std::min(height_, (ty + 1) * kTile); ++y)
          for (int x = tx * kTile; x < std::min(width_, (tx + 1) * kTile); ++x)
            visit(static_cast<std::size_t>(y) * width_ + x);
      }
    });
  }

 private:
  int width_, height_, tilesX_, tilesY_;
  std::vector<std::vector<int>> tiles_;  // per camera, ascending
};

bool SetUpViews(const ProjectionInput& in, BandWorkers& workers, std::vector<CameraView>* views) {
  views->resize(static_cast<std::size_t>(in.photoCount));
  std::vector<char> ok(static_cast<std::size_t>(in.photoCount), 0);
  workers.Run(in.photoCount, 1, [&](int first, int last, int) {
    for (int c = first; c < last; ++c)
      ok[c] =
          SetUpCameraView(in.photos[c], in.settings.occlusion, in.occluders, in.occluderCount, &(*views)[c]);
  });
  return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

// The figures of the labels: covered texels, unseen ones, per camera the ones it won; and the
// faces no camera sees: none scored any camera for them and none of their texels found one
// (a face the score lattice saw only where it is hidden may still have seen texels).
void CountTexels(const SurfaceTexels& texels, const TexelLabels& labels, const std::vector<int>& faceCamera,
                 int cameras, BandWorkers& workers, ProjectionFigures* fig) {
  const int width = texels.width;
  std::vector<std::vector<long long>> counts(
      static_cast<std::size_t>(workers.Workers()),
      std::vector<long long>(static_cast<std::size_t>(cameras) + 2, 0));
  workers.Run(texels.height, 16, [&](int first, int last, int worker) {
    std::vector<long long>& n = counts[worker];
    for (std::size_t t = static_cast<std::size_t>(first) * width; t < static_cast<std::size_t>(last) * width;
         ++t) {
      if (texels.start[t + 1] == texels.start[t]) continue;
      ++n[0];
      ++n[labels.camera[t] < 0 ? 1 : 2 + labels.camera[t]];
    }
  });
  fig->cameraTexels.assign(static_cast<std::size_t>(cameras), 0);
  for (const std::vector<long long>& n : counts) {
    fig->texels += n[0];
    fig->texelsUnseen += n[1];
    for (int c = 0; c < cameras; ++c) fig->cameraTexels[c] += n[2 + c];
  }
  std::vector<char> faceSeen(faceCamera.size(), 0);
  for (std::size_t t = 0; t < texels.TexelCount(); ++t)
    if (labels.camera[t] >= 0) faceSeen[texels.candidates[labels.candidate[t]].face] = 1;
  for (std::size_t f = 0; f < faceCamera.size(); ++f) fig->facesUnseen += faceCamera[f] < 0 && !faceSeen[f];
}

// The mosaic: every won texel in its camera's levelled colour, alpha 0xffff; the rest 0.
RawVector<std::uint16_t> LevelledMosaic(const TexelLabels& labels,
                                        const std::vector<std::array<double, 3>>& gains, int width,
                                        int height, BandWorkers& workers) {
  RawVector<std::uint16_t> mosaic(4 * static_cast<std::size_t>(width) * height);
  workers.Run(height, 8, [&](int first, int last, int) {
    for (std::size_t t = static_cast<std::size_t>(first) * width; t < static_cast<std::size_t>(last) * width;
         ++t) {
      const int c = labels.camera[t];
      if (c < 0) {
        std::memset(&mosaic[4 * t], 0, 4 * sizeof(std::uint16_t));
        continue;
      }
      for (int ch = 0; ch < 3; ++ch) mosaic[4 * t + ch] = Levelled(labels.colour[3 * t + ch], gains[c][ch]);
      mosaic[4 * t + 3] = 0xffff;
    }
  });
  return mosaic;
}

// The won texels of image: the photos merged by the spline (each photo's layer painted near the
// texels it won), or the mosaic itself when the merge is off or there is one photo. Nothing
// fails once image is written.
bool MergeInto(const ProjectionInput& in, const SurfaceTexels& texels, const FaceGeometry& geometry,
               const std::vector<CameraView>& views, const TexelLabels& labels,
               const RawVector<std::uint16_t>& mosaic, const std::vector<std::array<double, 3>>& gains,
               int width, int height, BandWorkers& workers, std::uint16_t* image) {
  const int cameras = in.photoCount;
  if (in.settings.merge && cameras > 1) {
    const NearTiles near(labels.camera.data(), width, height, cameras, workers);
    const PaintLayer paint = [&](int c, std::uint16_t* layer, bool restore, char* changedRows,
                                 BandWorkers& pool) {
      if (!restore) near.MarkRows(c, changedRows);
      near.ForEachTexel(c, pool, [&](std::size_t t) {
        std::uint16_t* px = layer + 4 * t;
        if (restore) {
          std::memcpy(px, &mosaic[4 * t], 3 * sizeof(std::uint16_t));
          px[3] = 0;
          return;
        }
        const int own = labels.camera[t];
        if (own < 0) return;
        if (own == c) {
          px[3] = 0xffff;
          return;
        }
        const TexelCandidate& cand = texels.candidates[labels.candidate[t]];
        double X[3];
        CandidatePoint(in.mesh.world, cand, X);
        Sighting s;
        if (!Visibility::Sees(views, geometry, cand.face, c, X, &s)) return;
        float rgb[3];
        SamplePhoto(*views[c].photo, s.x, s.y, rgb);
        for (int ch = 0; ch < 3; ++ch)
          px[ch] = static_cast<std::uint16_t>(std::clamp(std::lround(rgb[ch] * gains[c][ch]), 0L, 0xffffL));
      });
    };
    if (!MergePhotoLayers(width, height, cameras, labels.camera.data(), mosaic.data(), paint, workers, image))
      return false;
  } else {
    workers.Run(height, 8, [&](int first, int last, int) {
      for (std::size_t t = static_cast<std::size_t>(first) * width;
           t < static_cast<std::size_t>(last) * width; ++t)
        if (labels.camera[t] >= 0) std::memcpy(image + 4 * t, &mosaic[4 * t], 4 * sizeof(std::uint16_t));
    });
  }
  return true;
}

}  // namespace

bool ProjectPhotos(const ProjectionInput& in, int width, int height, std::uint16_t* image,
                   ProjectionResult* result) {
  ProjectionFigures& fig = result->figures;
  fig = {};
  result->labels.clear();
  if (width <= 0 || height <= 0) return true;
  StepClock clock(&fig);
  BandWorkers workers(PassThreadCount());
  const int cameras = in.photoCount;
  try {
    SurfaceTexels texels;
    FaceGeometry geometry;
    if (!FindSurfaceTexels(in.mesh, width, height, workers, &texels)) return false;
    if (!FaceGeometryOf(in.mesh, width, height, &geometry)) return false;
    clock.Done("texels");

    std::vector<CameraView> views;
    if (!SetUpViews(in, workers, &views)) return false;
    clock.Done("depth");

    Visibility visibility;
    std::vector<long long> scores;
    if (!FindVisibility(in.mesh, geometry, texels, views, workers, &visibility, &scores)) return false;
    const std::vector<int> faceCamera = ChooseFaceViews(
        scores, in.mesh.world.faceCount, cameras, FaceNeighbours(in.mesh.world), in.settings.smoothness);
    fig.faces = in.mesh.world.faceCount;
    clock.Done("views");

    TexelLabels labels;
    if (!LabelTexels(in.mesh, geometry, texels, views, visibility, faceCamera, workers, &labels))
      return false;
    CountTexels(texels, labels, faceCamera, cameras, workers, &fig);
    texels.start = {};  // from here on each texel's candidate is its label's
    clock.Done("labels");

    fig.gains.assign(static_cast<std::size_t>(cameras), {1, 1, 1});
    if (in.settings.levelling && cameras > 1) {
      PairSums sums;
      if (!CollectPairSums(in.mesh, geometry, texels, labels, views, visibility, workers, &sums))
        return false;
      fig.gains = SolveGains(sums);
      fig.levelled = true;
    }
    const RawVector<std::uint16_t> mosaic = LevelledMosaic(labels, fig.gains, width, height, workers);
    labels.colour = {};
    clock.Done("levelling");

    if (!MergeInto(in, texels, geometry, views, labels, mosaic, fig.gains, width, height, workers, image))
      return false;
    clock.Done("merge");

    const SeamStep before = MeasureSeamStep(width, height, mosaic.data(), labels.camera.data(), workers);
    const SeamStep after = MeasureSeamStep(width, height, image, labels.camera.data(), workers);
    fig.seamStepBefore = before.mean;
    fig.seamStepAfter = after.mean;
    fig.seamPairs = before.pairs;
    result->labels = std::move(labels.camera);
    clock.Done("report");
    return true;
  } catch (const std::bad_alloc&) {
    fig = {};
    result->labels.clear();
    return false;
  }
}
