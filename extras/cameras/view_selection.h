// The choice of camera: a score per face and camera from the texels the camera sees, the best
// view per face with a smoothness term over neighbouring faces, and per texel the camera it
// takes its colour from.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "extras/cameras/camera_view.h"
#include "extras/cameras/surface_texels.h"

class BandWorkers;

// Per face: its unit world normal, the world width of one of its layout texels, and whether
// it can be seen at all (valid indices, non-zero area in the world and the layout).
struct FaceGeometry {
  std::vector<std::array<double, 3>> normal;
  std::vector<double> texelSize;
  std::vector<char> valid;
};
bool FaceGeometryOf(const LayoutMesh& mesh, int width, int height, FaceGeometry* out);

// Which cameras may see each face: its plane turned towards them, some of it inside their
// view.
struct Visibility {
  std::vector<std::uint32_t> faceStart;    // faces + 1 entries
  std::vector<std::uint32_t> faceCameras;  // ascending per face

  // Whether camera c (one of face f's) sees point X of face f, and how.
  static bool Sees(const std::vector<CameraView>& views, const FaceGeometry& geometry, int f, int c,
                   const double X[3], Sighting* out) {
    return CameraSees(views[c], X, geometry.normal[f].data(), geometry.texelSize[f], out);
  }
};

// The visibility, and face f's score for camera c at [f * cameras + c]: the sum of the
// quality of the face's texels that the camera sees, in units of 2^-20, over the texels of a
// lattice of every s-th column and row (s chosen so that an average face keeps about eight
// texels; 1 on small layouts); a face with no texel on the lattice is scored at its centroid.
// Integer sums: the result does not depend on the worker count. False when memory runs out.
bool FindVisibility(const LayoutMesh& mesh, const FaceGeometry& geometry, const SurfaceTexels& texels,
                    const std::vector<CameraView>& views, BandWorkers& workers, Visibility* visibility,
                    std::vector<long long>* scores);

// Pairs of faces that share a world edge (by vertex index), each pair once, first < second.
std::vector<std::array<int, 2>> FaceNeighbours(const WorldTriangles& world);

// The camera of every face (-1: none sees it): the one that minimises, over all faces,
//   sum of (1 - score / best score of the face) + smoothness * (neighbouring pairs that differ),
// found by sweeps of conditional modes from the best views, faces in order, ties to the
// lower camera; only cameras that see some of a face are ever given to it.
std::vector<int> ChooseFaceViews(const std::vector<long long>& scores, int faces, int cameras,
                                 const std::vector<std::array<int, 2>>& neighbours, double smoothness);

struct TexelLabels {
  std::vector<std::int32_t> camera;    // per texel: the camera it takes its colour from, -1 none
  RawVector<std::uint32_t> candidate;  // per texel with a camera: its candidate's index
  RawVector<std::uint16_t> colour;     // per texel with a camera: r, g, b from it (no gain)
};

// Per texel: among its candidates seen by their face's camera the best seen one; when none
// is, the best camera that sees any candidate; otherwise none.
bool LabelTexels(const LayoutMesh& mesh, const FaceGeometry& geometry, const SurfaceTexels& texels,
                 const std::vector<CameraView>& views, const Visibility& visibility,
                 const std::vector<int>& faceCamera, BandWorkers& workers, TexelLabels* out);
