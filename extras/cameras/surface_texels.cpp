// Texel centres under the layout's triangles, by edge functions over each triangle's bounding
// box of texel centres, inclusive on the edges. Rows are cut into bands of fixed height, each
// band's faces walked in face order by one worker: the candidates of a texel come out in face
// order whatever the number of workers. Two walks: one counts, one fills.
#include "extras/cameras/surface_texels.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "spline/row_bands.h"

namespace {

constexpr int kBandRows = 16;

struct LayoutTriangle {
  double x[3], y[3];                         // in texel-centre units: texel (i, j) centre at (i, j)
  double area;                               // twice the signed area
  int rowFirst, rowLast, colFirst, colLast;  // texel centres of the bounding box, inclusive
};

bool FaceValid(const LayoutMesh& m, int f) {
  for (int c = 0; c < 3; ++c) {
    const int p = m.world.faces[3 * f + c], t = m.uvFaces[3 * f + c];
    if (p < 0 || p >= m.world.vertexCount || t < 0 || t >= m.uvCount) return false;
  }
  return true;
}

bool MakeTriangle(const LayoutMesh& m, int f, int width, int height, LayoutTriangle* t) {
  if (!FaceValid(m, f)) return false;
  for (int c = 0; c < 3; ++c) {
    const int k = m.uvFaces[3 * f + c];
    t->x[c] = static_cast<double>(m.uvs[2 * k]) * width - 0.5;
    t->y[c] = (1.0 - static_cast<double>(m.uvs[2 * k + 1])) * height - 0.5;
  }
  t->area = (t->x[1] - t->x[0]) * (t->y[2] - t->y[0]) - (t->x[2] - t->x[0]) * (t->y[1] - t->y[0]);
  if (!(std::fabs(t->area) > 0) || !std::isfinite(t->area)) return false;
  const double minX = std::min({t->x[0], t->x[1], t->x[2]}), maxX = std::max({t->x[0], t->x[1], t->x[2]});
  const double minY = std::min({t->y[0], t->y[1], t->y[2]}), maxY = std::max({t->y[0], t->y[1], t->y[2]});
  t->colFirst = static_cast<int>(std::max(0.0, std::ceil(minX)));
  t->colLast = static_cast<int>(std::min(width - 1.0, std::floor(maxX)));
  t->rowFirst = static_cast<int>(std::max(0.0, std::ceil(minY)));
  t->rowLast = static_cast<int>(std::min(height - 1.0, std::floor(maxY)));
  return t->colFirst <= t->colLast && t->rowFirst <= t->rowLast;
}

// Calls hit(i, b1, b2) for every covered texel centre of row j.
template <typename Hit>
void WalkRow(const LayoutTriangle& t, int j, Hit&& hit) {
  // A centre on an edge shared by two faces must not fall between them by rounding.
  constexpr double kSlack = 1e-9;
  const double inverse = 1.0 / t.area;
  for (int i = t.colFirst; i <= t.colLast; ++i) {
    // Edge functions of the centre against the edges opposite corners 1 and 2, and corner 0.
    const double e1 = (t.x[2] - t.x[0]) * (j - t.y[0]) - (t.y[2] - t.y[0]) * (i - t.x[0]);
    const double e2 = (t.x[1] - t.x[0]) * (j - t.y[0]) - (t.y[1] - t.y[0]) * (i - t.x[0]);
    const double b1 = -e1 * inverse, b2 = e2 * inverse;
    if (b1 < -kSlack || b2 < -kSlack || b1 + b2 > 1.0 + kSlack) continue;
    hit(i, std::clamp(b1, 0.0, 1.0), std::clamp(b2, 0.0, 1.0 - std::clamp(b1, 0.0, 1.0)));
  }
}

}  // namespace

void CandidatePoint(const WorldTriangles& world, const TexelCandidate& c, double out[3]) {
  const int* f = world.faces + 3 * c.face;
  const float* p0 = world.positions + 3 * f[0];
  const float* p1 = world.positions + 3 * f[1];
  const float* p2 = world.positions + 3 * f[2];
  const double b0 = 1.0 - c.b1 - c.b2;
  for (int k = 0; k < 3; ++k) out[k] = b0 * p0[k] + c.b1 * p1[k] + c.b2 * p2[k];
}

bool FindSurfaceTexels(const LayoutMesh& mesh, int width, int height, BandWorkers& workers,
                       SurfaceTexels* out) {
  *out = {};
  if (width <= 0 || height <= 0) return true;
  const int faces = mesh.world.faceCount;
  const int bands = (height + kBandRows - 1) / kBandRows;
  try {
    std::vector<LayoutTriangle> triangles(static_cast<std::size_t>(faces));
    std::vector<char> valid(static_cast<std::size_t>(faces), 0);
    std::vector<std::vector<int>> bandFaces(static_cast<std::size_t>(bands));
    for (int f = 0; f < faces; ++f) {
      if (!MakeTriangle(mesh, f, width, height, &triangles[f])) continue;
      valid[f] = 1;
      for (int b = triangles[f].rowFirst / kBandRows; b <= triangles[f].rowLast / kBandRows; ++b)
        bandFaces[b].push_back(f);
    }
    const std::size_t texels = static_cast<std::size_t>(width) * height;
    std::vector<std::uint32_t> start(texels + 1, 0);
    auto walkBands = [&](auto&& hit) {
      workers.Run(bands, 1, [&](int first, int last, int) {
        for (int b = first; b < last; ++b) {
          const int rowFirst = b * kBandRows, rowLast = std::min(height, rowFirst + kBandRows) - 1;
          for (int f : bandFaces[b]) {
            const LayoutTriangle& t = triangles[f];
            for (int j = std::max(rowFirst, t.rowFirst); j <= std::min(rowLast, t.rowLast); ++j)
              WalkRow(t, j, [&](int i, double b1, double b2) {
                hit(f, static_cast<std::size_t>(j) * width + i, b1, b2);
              });
          }
        }
      });
    };
    walkBands([&](int, std::size_t t, double, double) { ++start[t + 1]; });
    // Candidates are counted in 32 bits: more than that many (a layout folded on itself
    // thousands of times over) is refused like a lack of memory.
    std::uint64_t total = 0;
    for (std::size_t t = 0; t < texels; ++t) {
      total += start[t + 1];
      if (total > UINT32_MAX) throw std::bad_alloc();
      start[t + 1] = static_cast<std::uint32_t>(total);
    }
    RawVector<TexelCandidate> candidates(start[texels]);
    {
      std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
      walkBands([&](int f, std::size_t t, double b1, double b2) {
        candidates[cursor[t]++] = {f, static_cast<float>(b1), static_cast<float>(b2)};
      });
    }
    std::vector<std::uint32_t> faceTexels(static_cast<std::size_t>(faces), 0);
    for (const TexelCandidate& c : candidates) ++faceTexels[c.face];
    out->width = width;
    out->height = height;
    out->start = std::move(start);
    out->candidates = std::move(candidates);
    out->faceTexels = std::move(faceTexels);
    return true;
  } catch (const std::bad_alloc&) {
    *out = {};
    return false;
  }
}
