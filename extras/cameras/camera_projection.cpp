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
  const std::size_t texelCount = static_cast<std::size_t>(width) * height;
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
    fig.facesUnseen = static_cast<int>(std::count(faceCamera.begin(), faceCamera.end(), -1));
    clock.Done("views");

    TexelLabels labels;
    if (!LabelTexels(in.mesh, geometry, texels, views, visibility, faceCamera, workers, &labels))
      return false;
    fig.cameraTexels.assign(static_cast<std::size_t>(cameras), 0);
    for (std::size_t t = 0; t < texelCount; ++t) {
      if (texels.start[t + 1] == texels.start[t]) continue;
      ++fig.texels;
      if (labels.camera[t] < 0)
        ++fig.texelsUnseen;
      else
        ++fig.cameraTexels[labels.camera[t]];
    }
    clock.Done("labels");

    fig.gains.assign(static_cast<std::size_t>(cameras), {1, 1, 1});
    if (in.settings.levelling && cameras > 1) {
      PairSums sums;
      if (!CollectPairSums(in.mesh, geometry, texels, labels, views, visibility, workers, &sums))
        return false;
      fig.gains = SolveGains(sums);
      fig.levelled = true;
    }
    // The mosaic: every won texel in its camera's levelled colour.
    std::vector<std::uint16_t> mosaic(4 * texelCount, 0);
    workers.Run(height, 8, [&](int first, int last, int) {
      for (std::size_t t = static_cast<std::size_t>(first) * width;
           t < static_cast<std::size_t>(last) * width; ++t) {
        const int c = labels.camera[t];
        if (c < 0) continue;
        for (int ch = 0; ch < 3; ++ch)
          mosaic[4 * t + ch] = Levelled(labels.colour[3 * t + ch], fig.gains[c][ch]);
        mosaic[4 * t + 3] = 0xffff;
      }
    });
    labels.colour = {};
    clock.Done("levelling");

    std::vector<std::uint16_t> merged(4 * texelCount, 0);
    if (in.settings.merge && cameras > 1) {
      const PaintLayer paint = [&](int c, std::uint16_t* layer, BandWorkers& pool) {
        pool.Run(height, 8, [&](int first, int last, int) {
          for (std::size_t t = static_cast<std::size_t>(first) * width;
               t < static_cast<std::size_t>(last) * width; ++t) {
            const int own = labels.camera[t];
            if (own < 0 || own == c) continue;
            const std::uint32_t k = labels.candidate[t];
            if (!visibility.seen.empty() && !(visibility.seen[k] >> c & 1)) continue;
            const TexelCandidate& cand = texels.candidates[k];
            double X[3];
            CandidatePoint(in.mesh.world, cand, X);
            Sighting s;
            if (!visibility.Sees(views, geometry, k, cand.face, c, X, &s)) continue;
            float rgb[3];
            SamplePhoto(*views[c].photo, s.x, s.y, rgb);
            for (int ch = 0; ch < 3; ++ch)
              layer[4 * t + ch] = static_cast<std::uint16_t>(
                  std::clamp(std::lround(rgb[ch] * fig.gains[c][ch]), 0L, 0xffffL));
          }
        });
      };
      if (!MergePhotoLayers(width, height, cameras, labels.camera.data(), mosaic.data(), paint, workers,
                            merged.data()))
        return false;
    } else {
      merged = mosaic;
    }
    clock.Done("merge");

    const SeamStep before = MeasureSeamStep(width, height, mosaic.data(), labels.camera.data());
    const SeamStep after = MeasureSeamStep(width, height, merged.data(), labels.camera.data());
    fig.seamStepBefore = before.mean;
    fig.seamStepAfter = after.mean;
    fig.seamPairs = before.pairs;
    for (std::size_t t = 0; t < texelCount; ++t)
      if (labels.camera[t] >= 0) std::memcpy(image + 4 * t, merged.data() + 4 * t, 4 * sizeof(std::uint16_t));
    result->labels = std::move(labels.camera);
    clock.Done("report");
    return true;
  } catch (const std::bad_alloc&) {
    fig = {};
    result->labels.clear();
    return false;
  }
}
