// Face scores from the texels each camera sees, the labelling of faces by conditional modes
// (a Potts smoothness term between faces that share an edge), and the texel labels.
#include "extras/cameras/view_selection.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "spline/row_bands.h"

namespace {

// Fixed-point scale for the scores: a quality of 0.25 is added as 262144. Integer additions give
// the same total in whatever order the workers make them.
constexpr double kScoreUnit = 1048576.0;  // 2^20

// Reads the tables unchecked, so the face's indices must have been found in range first; the
// callers here test them or skip faces whose valid is 0.
const float* Corner(const WorldTriangles& w, int f, int c) { return w.positions + 3 * w.faces[3 * f + c]; }

}  // namespace

// A face that is skipped keeps a zero normal and valid 0, and the later steps pass over it.
// Validity rests on the indices and the world area; a face without layout area stays valid and can
// still be scored at its centroid.
bool FaceGeometryOf(const LayoutMesh& mesh, int width, int height, FaceGeometry* out) {
  const int faces = mesh.world.faceCount;
  try {
    out->normal.assign(static_cast<std::size_t>(faces), {0, 0, 0});
    out->texelSize.assign(static_cast<std::size_t>(faces), 0);
    out->valid.assign(static_cast<std::size_t>(faces), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int f = 0; f < faces; ++f) {
    bool inside = true;
    for (int c = 0; c < 3; ++c) {
      const int p = mesh.world.faces[3 * f + c], t = mesh.uvFaces[3 * f + c];
      inside = inside && p >= 0 && p < mesh.world.vertexCount && t >= 0 && t < mesh.uvCount;
    }
    if (!inside) continue;
    const float *a = Corner(mesh.world, f, 0), *b = Corner(mesh.world, f, 1), *c = Corner(mesh.world, f, 2);
    const double e1[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
    const double e2[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
    // Cross product of two edges: its direction follows the corner order, and its length is twice
    // the triangle's area.
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double worldArea = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);  // twice the area
    const float* uv[3];
    for (int k = 0; k < 3; ++k) uv[k] = mesh.uvs + 2 * mesh.uvFaces[3 * f + k];
    // The absolute value makes mirrored faces count like the others. A right triangle with legs of
    // 0.5 in u and v on a 100 x 100 image gives 0.25 * 10000 = 2500.
    const double layoutArea = std::fabs((double{uv[1][0]} - uv[0][0]) * (double{uv[2][1]} - uv[0][1]) -
                                        (double{uv[2][0]} - uv[0][0]) * (double{uv[1][1]} - uv[0][1])) *
                              width * height;  // twice the area, in texels
    // Written as a negation so that a NaN area is refused too; the division by worldArea below
    // needs it above zero.
    if (!(worldArea > 0) || !std::isfinite(worldArea)) continue;
    for (int d = 0; d < 3; ++d) out->normal[f][d] = n[d] / worldArea;
    // A face squeezed to nothing in the layout has no texels; its width is then that of one
    // texel spread over the whole face, which only matters for its centroid score.
    out->texelSize[f] = std::sqrt(worldArea / std::max(layoutArea, 1.0));
    out->valid[f] = 1;
  }
  return true;
}

// First a bit per face and camera is set by the cheap whole-face test and packed into the per-face
// lists; then sample points are tested against only those cameras and their qualities summed. The
// geometry and texels must come from this same mesh.
bool FindVisibility(const LayoutMesh& mesh, const FaceGeometry& geometry, const SurfaceTexels& texels,
                    const std::vector<CameraView>& views, BandWorkers& workers, Visibility* vis,
                    std::vector<long long>* scoresOut) {
  const int faces = mesh.world.faceCount, cameras = static_cast<int>(views.size());
  try {
    // The cameras of each face.
    std::vector<std::uint64_t> mayWords(static_cast<std::size_t>(faces) * ((cameras + 63) / 64), 0);
    const std::size_t words = (cameras + 63) / 64;
    // Each face has whole words of its own (70 cameras take two), so workers on different faces
    // never write the same word and no atomics are needed.
    workers.Run(faces, 256, [&](int first, int last, int) {
      for (int f = first; f < last; ++f) {
        if (!geometry.valid[f]) continue;
        double corners[3][3];
        for (int c = 0; c < 3; ++c)
          for (int d = 0; d < 3; ++d) corners[c][d] = Corner(mesh.world, f, c)[d];
        for (int c = 0; c < cameras; ++c)
          if (CameraMaySeeFace(views[c], corners, geometry.normal[f].data()))
            mayWords[f * words + c / 64] |= std::uint64_t{1} << (c % 64);
      }
    });
    // Running sum of the camera counts: faces with 2, 0 and 3 cameras give 0, 2, 2, 5, an invalid
    // face having an empty range.
    vis->faceStart.assign(static_cast<std::size_t>(faces) + 1, 0);
    for (int f = 0; f < faces; ++f) {
      int n = 0;
      for (std::size_t w = 0; w < words; ++w) n += __builtin_popcountll(mayWords[f * words + w]);
      vis->faceStart[f + 1] = vis->faceStart[f] + n;
    }
    vis->faceCameras.resize(vis->faceStart[faces]);
    for (int f = 0; f < faces; ++f) {
      std::uint32_t at = vis->faceStart[f];
      for (int c = 0; c < cameras; ++c)
        if (mayWords[f * words + c / 64] >> (c % 64) & 1)
          vis->faceCameras[at++] = static_cast<std::uint32_t>(c);
    }
    scoresOut->assign(static_cast<std::size_t>(faces) * cameras, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::vector<long long>& scores = *scoresOut;
  // One point of face f: every camera of the face that sees it.
  auto add = [&](int f, const double X[3]) {
    for (std::uint32_t i = vis->faceStart[f]; i < vis->faceStart[f + 1]; ++i) {
      const int c = vis->faceCameras[i];
      Sighting s;
      if (!CameraSees(views[c], X, geometry.normal[f].data(), geometry.texelSize[f], &s)) continue;
      // At least 1, because ChooseFaceViews reads a score of 0 as a camera that does not see the
      // face: a quality of 1e-7 would otherwise round to 0.
      const long long q = std::max(1LL, std::llround(s.quality * kScoreUnit));
      // A face's texels can lie in rows of different workers, so the addition must be atomic;
      // relaxed order is enough, as only the final sum matters.
      std::atomic_ref<long long>(scores[static_cast<std::size_t>(f) * cameras + c])
          .fetch_add(q, std::memory_order_relaxed);
    }
  };
  int facesWithTexels = 0;
  for (int f = 0; f < faces; ++f) facesWithTexels += texels.faceTexels[f] > 0;
  const double perFace = static_cast<double>(texels.candidates.size()) / std::max(1, facesWithTexels);
  // An average of 800 candidates per face gives a step of 10, which keeps one texel in 100, about
  // 8; below 32 the step is 1 and every texel is used.
  const int step = std::max(1, static_cast<int>(std::sqrt(perFace / 8.0)));
  std::vector<int> sampled(static_cast<std::size_t>(faces), 0);
  const int rows = (texels.height + step - 1) / step;
  workers.Run(rows, 1, [&](int first, int last, int) {
    for (int r = first; r < last; ++r)
      for (int i = 0; i < texels.width; i += step) {
        const std::size_t t = static_cast<std::size_t>(r) * step * texels.width + i;
        for (std::uint32_t k = texels.start[t]; k < texels.start[t + 1]; ++k) {
          const TexelCandidate& cand = texels.candidates[k];
          if (!geometry.valid[cand.face]) continue;
          // Counted before any camera is tried, so a face that was sampled but seen by none does
          // not get the centroid as a second chance.
          std::atomic_ref<int>(sampled[cand.face]).fetch_add(1, std::memory_order_relaxed);
          double X[3];
          CandidatePoint(mesh.world, cand, X);
          add(cand.face, X);
        }
      }
  });
  // Faces the lattice missed: their centroid.
  for (int f = 0; f < faces; ++f) {
    if (!geometry.valid[f] || sampled[f] > 0) continue;
    double X[3];
    CandidatePoint(mesh.world, {f, 1.0f / 3, 1.0f / 3}, X);
    add(f, X);
  }
  return true;
}

// Sorts all face edges so that equal ones lie together, then pairs the faces within each run; an
// edge shared by three faces gives three pairs. Vertex numbers are only compared, so positions are
// never read.
std::vector<std::array<int, 2>> FaceNeighbours(const WorldTriangles& world) {
  struct Edge {
    int a, b, face;
  };
  std::vector<Edge> edges;
  edges.reserve(3 * static_cast<std::size_t>(world.faceCount));
  for (int f = 0; f < world.faceCount; ++f)
    for (int c = 0; c < 3; ++c) {
      const int a = world.faces[3 * f + c], b = world.faces[3 * f + (c + 1) % 3];
      if (a == b) continue;
      // The smaller vertex goes first, so that a shared edge matches whichever way each face runs
      // along it.
      edges.push_back({std::min(a, b), std::max(a, b), f});
    }
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
    // Ordering by face within an edge is what puts the lower face first in each pair.
    return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.face < y.face;
  });
  std::vector<std::array<int, 2>> pairs;
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i;
    while (j < edges.size() && edges[j].a == edges[i].a && edges[j].b == edges[i].b) ++j;
    for (std::size_t p = i; p < j; ++p)
      for (std::size_t q = p + 1; q < j; ++q)
        if (edges[p].face != edges[q].face) pairs.push_back({edges[p].face, edges[q].face});
    i = j;
  }
  // Two faces with two edges in common were paired twice; a repeat would double their weight in
  // the smoothness term.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

std::vector<int> ChooseFaceViews(const std::vector<long long>& scores, int faces, int cameras,
                                 const std::vector<std::array<int, 2>>& neighbours, double smoothness) {
  std::vector<int> label(static_cast<std::size_t>(faces), -1);
  std::vector<long long> best(static_cast<std::size_t>(faces), 0);
  for (int f = 0; f < faces; ++f)
    for (int c = 0; c < cameras; ++c) {
      const long long s = scores[static_cast<std::size_t>(f) * cameras + c];
      // Strictly greater, from a best of 0: ties stay with the lower camera, and a face with no
      // score keeps label -1.
      if (s > best[f]) {
        best[f] = s;
        label[f] = c;
      }
    }
  if (!(smoothness > 0) || cameras < 2) return label;

  // Neighbour lists.
  std::vector<int> start(static_cast<std::size_t>(faces) + 1, 0), list(2 * neighbours.size());
  for (const auto& p : neighbours) {
    // Counts go one place up so that the running sum turns them into starts: the strip 0-1-2-3-4
    // gives 0, 1, 3, 5, 7, 8.
    ++start[p[0] + 1];
    ++start[p[1] + 1];
  }
  for (int f = 0; f < faces; ++f) start[f + 1] += start[f];
  {
    std::vector<int> cursor(start.begin(), start.end() - 1);
    for (const auto& p : neighbours) {
      list[cursor[p[0]]++] = p[1];
      list[cursor[p[1]]++] = p[0];
    }
  }

  // Neighbours per camera label, for the face in hand; it must be all zero again before the next
  // face.
  std::vector<int> agree(static_cast<std::size_t>(cameras), 0);
  constexpr int kSweeps = 8;
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    bool changed = false;
    for (int f = 0; f < faces; ++f) {
      // Such a face has label -1, which cannot index agree, and its best score would be a zero
      // divisor.
      if (best[f] == 0) continue;
      for (int k = start[f]; k < start[f + 1]; ++k)
        if (label[list[k]] >= 0) ++agree[label[list[k]]];
      // Counting agreeing neighbours down ranks cameras as counting differing ones up would. With
      // scores 95 and 100, smoothness 0.25 and both neighbours on camera 0, camera 0 has 0.05 -
      // 0.5 = -0.45 against 0 and wins; with 10 and 100 it has 0.4 and loses.
      auto energy = [&](int c) {
        const double data =
            1.0 - static_cast<double>(scores[static_cast<std::size_t>(f) * cameras + c]) / best[f];
        return data - smoothness * agree[c];
      };
      int chosen = label[f];
      double lowest = energy(chosen);
      for (int c = 0; c < cameras; ++c) {
        if (scores[static_cast<std::size_t>(f) * cameras + c] == 0 || c == label[f]) continue;
        const double e = energy(c);
        // A change only for a clearly lower energy, so that rounding never flips a label.
        if (e < lowest - 1e-9) {
          lowest = e;
          chosen = c;
        }
      }
      // Clears just the entries this face raised, which costs its neighbours rather than all
      // cameras; their labels have not changed since the count.
      for (int k = start[f]; k < start[f + 1]; ++k)
        if (label[list[k]] >= 0) agree[label[list[k]]] = 0;
      if (chosen != label[f]) {
        // Changed in place, so the faces after this one in the same sweep already see the new
        // label; the result therefore depends on face order.
        label[f] = chosen;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return label;
}

bool LabelTexels(const LayoutMesh& mesh, const FaceGeometry& geometry, const SurfaceTexels& texels,
                 const std::vector<CameraView>& views, const Visibility& visibility,
                 const std::vector<int>& faceCamera, BandWorkers& workers, TexelLabels* out) {
  const std::size_t count = texels.TexelCount();
  try {
    out->camera.assign(count, -1);
    out->candidate.resize(count);  // set, and read, only where a camera was found
    out->colour.resize(3 * count);
  } catch (const std::bad_alloc&) {
    *out = {};
    return false;
  }
  // Bands are whole rows, so each texel's outputs are written by one worker.
  workers.Run(texels.height, 4, [&](int first, int last, int) {
    for (std::size_t t = static_cast<std::size_t>(first) * texels.width;
         t < static_cast<std::size_t>(last) * texels.width; ++t) {
      int bestCamera = -1;
      std::uint32_t bestCandidate = 0;
      Sighting bestSight;
      // Below zero so that even a sighting of quality 0 is taken.
      bestSight.quality = -1;
      // Each candidate through its own face's camera first, then any camera.
      for (int pass = 0; pass < 2 && bestCamera < 0; ++pass)
        for (std::uint32_t k = texels.start[t]; k < texels.start[t + 1]; ++k) {
          const int f = texels.candidates[k].face;
          if (!geometry.valid[f]) continue;
          double X[3];
          CandidatePoint(mesh.world, texels.candidates[k], X);
          for (std::uint32_t i = visibility.faceStart[f]; i < visibility.faceStart[f + 1]; ++i) {
            const int c = visibility.faceCameras[i];
            // A face labelled -1 matches no camera here, so its candidates wait for the second
            // pass, which runs only if the first found nothing.
            if (pass == 0 && c != faceCamera[f]) continue;
            Sighting s;
            if (!Visibility::Sees(views, geometry, f, c, X, &s)) continue;
            // On equal quality the earlier candidate stays, and within it the lower camera, as
            // faceCameras ascends.
            if (s.quality > bestSight.quality) {
              bestSight = s;
              bestCamera = c;
              bestCandidate = k;
            }
          }
        }
      if (bestCamera < 0) continue;
      out->camera[t] = bestCamera;
      // An index into the whole candidates array, not an offset from the texel's start.
      out->candidate[t] = bestCandidate;
      float rgb[3];
      // The photo is read once, for the winner only, at the position its sighting recorded.
      SamplePhoto(*views[bestCamera].photo, bestSight.x, bestSight.y, rgb);
      for (int ch = 0; ch < 3; ++ch)
        out->colour[3 * t + ch] = static_cast<std::uint16_t>(std::clamp(std::lround(rgb[ch]), 0L, 0xffffL));
    }
  });
  return true;
}
