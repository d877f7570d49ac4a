// Exposure levelling from colour sums over shared texels: a least-squares problem on the log
// gains whose matrix is the graph Laplacian of the cameras joined by shared texels, made
// definite by one rank-one term per connected group that fixes its weighted mean log gain at
// zero (the Laplacian's right-hand side has no part along its null space, so the term changes
// nothing else). Solved by Gaussian elimination; integer sums keep it independent of threads.
#include "extras/cameras/exposure_levelling.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>

#include "spline/row_bands.h"

namespace {

// Turns what several photos show at the same surface points into one gain per photo and channel.
// CollectPairSums samples a grid of labelled texels in parallel, each worker adding into its own
// PairSums, and adds these tables up at the end. SolveGains needs only the resulting table,
// neither photos nor mesh: it joins cameras whose pairs hold enough texels into groups with Root,
// builds one matrix per channel and has Solve replace the right-hand side with the log gains,
// which are then exponentiated and limited.
constexpr unsigned long long kMinPairTexels = 8;
constexpr std::size_t kGridTexels = 1u << 18;

// Follows the links until a camera is its own parent, shortening the path on the way: with links 0
// to 1 to 2 to 3, Root of 0 relinks 0 to 2 and returns 3.
int Root(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Solves a x = b in place (a: n x n, row-major); partial pivoting.
void Solve(std::vector<double>& a, std::vector<double>& b, int n) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
    if (pivot != col) {
      for (int k = 0; k < n; ++k) std::swap(a[col * n + k], a[pivot * n + k]);
      std::swap(b[col], b[pivot]);
    }
    const double d = a[col * n + col];
    // A column with a zero or NaN pivot is passed over; the back substitution then answers 0 for
    // that unknown instead of dividing by it.
    if (!(std::fabs(d) > 0)) continue;
    for (int r = col + 1; r < n; ++r) {
      const double m = a[r * n + col] / d;
      if (m == 0) continue;
      for (int k = col; k < n; ++k) a[r * n + k] -= m * a[col * n + k];
      b[r] -= m * b[col];
    }
  }
  // Rows go from the last to the first because b[k] for k > r must already hold solved unknowns.
  for (int r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < n; ++k) s -= a[r * n + k] * b[k];
    b[r] = std::fabs(a[r * n + r]) > 0 ? s / a[r * n + r] : 0;
  }
}

}  // namespace

void PairSums::Reset(int n) {
  cameras = n;
  const std::size_t pairs = static_cast<std::size_t>(n) * n;
  first.assign(3 * pairs, 0);
  second.assign(3 * pairs, 0);
  count.assign(pairs, 0);
}

bool CollectPairSums(const LayoutMesh& mesh, const FaceGeometry& geometry, const SurfaceTexels& texels,
                     const TexelLabels& labels, const std::vector<CameraView>& views,
                     const Visibility& visibility, BandWorkers& workers, PairSums* out) {
  const int cameras = static_cast<int>(views.size());
  const std::size_t total = texels.TexelCount();
  // A total of 2^24 texels is 64 times the grid's 2^18, so the step is 8 in both directions;
  // totals up to 2^18 give step 1.
  const int step =
      std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(total) / kGridTexels))));
  const int rows = (texels.height + step - 1) / step;
  std::vector<PairSums> perWorker;
  try {
    // All the tables are allocated before the workers start, so too little memory for them is
    // answered with false before any sampling.
    out->Reset(cameras);
    perWorker.resize(static_cast<std::size_t>(workers.Workers()));
    for (PairSums& p : perWorker) p.Reset(cameras);
  } catch (const std::bad_alloc&) {
    return false;
  }
  workers.Run(rows, 1, [&](int first, int last, int worker) {
    PairSums& sums = perWorker[worker];
    std::vector<int> seen;
    std::vector<std::array<unsigned, 3>> colour;
    for (int r = first; r < last; ++r) {
      const int j = r * step;
      for (int i = 0; i < texels.width; i += step) {
        const std::size_t t = static_cast<std::size_t>(j) * texels.width + i;
        if (labels.camera[t] < 0) continue;
        const TexelCandidate& cand = texels.candidates[labels.candidate[t]];
        double X[3];
        CandidatePoint(mesh.world, cand, X);
        seen.clear();
        colour.clear();
        for (std::uint32_t v = visibility.faceStart[cand.face]; v < visibility.faceStart[cand.face + 1];
             ++v) {
          const int c = visibility.faceCameras[v];
          Sighting s;
          if (!Visibility::Sees(views, geometry, cand.face, c, X, &s)) continue;
          float rgb[3];
          SamplePhoto(*views[c].photo, s.x, s.y, rgb);
          seen.push_back(c);
          colour.push_back({static_cast<unsigned>(std::lround(rgb[0])),
                            static_cast<unsigned>(std::lround(rgb[1])),
                            static_cast<unsigned>(std::lround(rgb[2]))});
        }
        for (std::size_t a = 0; a < seen.size(); ++a)
          for (std::size_t b = a + 1; b < seen.size(); ++b) {
            // Cameras enter seen in the order of the face's list, which must be ascending:
            // SolveGains reads only the entries with the lower camera first.
            const std::size_t p = static_cast<std::size_t>(seen[a]) * cameras + seen[b];
            ++sums.count[p];
            for (int ch = 0; ch < 3; ++ch) {
              sums.first[3 * p + ch] += colour[a][ch];
              sums.second[3 * p + ch] += colour[b][ch];
            }
          }
      }
    }
  });
  for (const PairSums& p : perWorker) {
    for (std::size_t k = 0; k < p.count.size(); ++k) out->count[k] += p.count[k];
    for (std::size_t k = 0; k < p.first.size(); ++k) {
      out->first[k] += p.first[k];
      out->second[k] += p.second[k];
    }
  }
  return true;
}

std::vector<std::array<double, 3>> SolveGains(const PairSums& sums) {
  const int n = sums.cameras;
  std::vector<std::array<double, 3>> gains(static_cast<std::size_t>(n), {1, 1, 1});
  if (n < 2) return gains;
  std::vector<int> parent(static_cast<std::size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<double> weight(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const unsigned long long c = sums.count[static_cast<std::size_t>(i) * n + j];
      if (c < kMinPairTexels) continue;
      weight[i] += static_cast<double>(c);
      weight[j] += static_cast<double>(c);
      parent[Root(parent, i)] = Root(parent, j);
    }
  for (int ch = 0; ch < 3; ++ch) {
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0), b(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const std::size_t p = static_cast<std::size_t>(i) * n + j;
        const unsigned long long c = sums.count[p];
        // This has to be the same test as in the grouping above, so that the pairs in the matrix
        // are exactly those that gave the weights and groups.
        if (c < kMinPairTexels) continue;
        const double w = static_cast<double>(c);
        // Means on the 16-bit scale, lifted a little so that black photos stay finite.
        const double meanI = static_cast<double>(sums.first[3 * p + ch]) / w + 16.0;
        const double meanJ = static_cast<double>(sums.second[3 * p + ch]) / w + 16.0;
        const double d = std::log(meanJ) - std::log(meanI);  // a_i - a_j should be d
        // These are the normal equations of w (a_i - a_j - d)^2. Two cameras with w = 100 and
        // lifted means 1000 and 4000 have d = ln 4; with the group's term the matrix is 150, -50,
        // -50, 150, and the solution ln 2 and -ln 2 gives gains 2 and 0.5, which bring both means
        // to 2000.
        a[i * n + i] += w;
        a[j * n + j] += w;
        a[i * n + j] -= w;
        a[j * n + i] -= w;
        b[i] += w * d;
        b[j] -= w * d;
      }
    // One term per group: sum of w_i a_i = 0.
    for (int root = 0; root < n; ++root) {
      // An index that is no group's root matches no camera and keeps weight 0, as does a camera
      // without pairs; both are skipped, which also avoids dividing by zero.
      double groupWeight = 0;
      for (int i = 0; i < n; ++i)
        if (Root(parent, i) == root) groupWeight += weight[i];
      if (groupWeight == 0) continue;
      for (int i = 0; i < n; ++i) {
        if (Root(parent, i) != root) continue;
        for (int j = 0; j < n; ++j)
          if (Root(parent, j) == root) a[i * n + j] += weight[i] * weight[j] / groupWeight;
      }
    }
    for (int i = 0; i < n; ++i)
      if (weight[i] == 0) a[i * n + i] = 1;  // alone: a = 0
    Solve(a, b, n);
    // The limits apply after solving, so a limited gain does not change the other cameras' gains.
    for (int i = 0; i < n; ++i) gains[i][ch] = std::clamp(std::exp(b[i]), 0.25, 4.0);
  }
  return gains;
}
