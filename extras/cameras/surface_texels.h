// The surface under every texel of the layout image: for each texel whose centre some face's
// layout triangle covers, that face and the barycentric position of the centre in it. Texel
// centres lie at u = (i + 0.5) / W, v = 1 - (j + 0.5) / H (row 0 at the top, v up). A centre
// on an edge belongs to both faces, and faces of either winding count (mirrored halves share
// their layout), so a texel can have several candidates, listed in face order.
#pragma once

#include <cstdint>
#include <vector>

#include "extras/cameras/projection_scene.h"
#include "extras/cameras/raw_vector.h"

class BandWorkers;

// Left unset when made without values (the arrays of them are written in full).
struct TexelCandidate {
  int face;
  float b1, b2;  // the centre is (1 - b1 - b2) corner 0 + b1 corner 1 + b2 corner 2
};

struct SurfaceTexels {
  int width = 0, height = 0;
  // Texel t = j * width + i has candidates[start[t] ... start[t + 1]).
  std::vector<std::uint32_t> start;
  RawVector<TexelCandidate> candidates;
  std::vector<std::uint32_t> faceTexels;  // per face: the texels it is a candidate of

  std::size_t TexelCount() const { return static_cast<std::size_t>(width) * height; }
};

// Finds the candidates of every texel of a width x height layout image. Answers false when
// memory runs out (out is then empty). The result does not depend on the worker count.
bool FindSurfaceTexels(const LayoutMesh& mesh, int width, int height, BandWorkers& workers,
                       SurfaceTexels* out);

// The world position of a candidate's point.
void CandidatePoint(const WorldTriangles& world, const TexelCandidate& c, double out[3]);
