// Meshes of the fast OBJ reader into one host mesh. The steps and their order are those of
// MergeMeshes on the same file read by Assimp (which gives one vertex per face corner), so
// vertex and map-vertex numbering come out the same; only the lookups differ: a corner's
// file position index finds its vertex directly once that position has been joined.
#include <algorithm>

#include "host/thread_count.h"
#include "standalone/import/import_workers.h"
#include "standalone/import/mesh_builder.h"
#include "standalone/import/model_parts.h"
#include "standalone/import/polygon_triangulation.h"

namespace standalone {
namespace {
constexpr DWORD kUnjoined = 0xFFFFFFFFu;
}  // namespace

WORD ObjMaterialId(MergedMesh& out, const ObjMesh& mesh) {
  auto found = std::find(out.materials.begin(), out.materials.end(), mesh.material);
  const std::size_t id = static_cast<std::size_t>(found - out.materials.begin());
  if (found == out.materials.end()) {
    UVSetChannels channels{};
    if (mesh.hasUVs) channels[0] = 1;
    out.materials.push_back(mesh.material);
    out.uvChannels.push_back(channels);
  }
  return static_cast<WORD>(std::min<std::size_t>(id, 0xFFFF));
}

MergedMesh MergeObjMeshes(ModelImport& import, const std::vector<MeshPiece>& pieces) {
  // Nodes of fewer corners than this are built faster on one thread than the parallel
  // build's tables are set up.
  constexpr std::size_t kParallelCorners = 1 << 15;
  const int threads = import.objMergeThreads > 0 ? import.objMergeThreads : PassThreadCount();
  if (threads > 1) {
    std::size_t corners = 0;
    for (const MeshPiece& piece : pieces) corners += piece.objMesh->position.size();
    MergedMesh out;
    if ((import.objMergeThreads > 1 || corners >= kParallelCorners) &&
        MergeObjMeshesParallel(import, pieces, threads, out))
      return out;
  }
  return MergeObjMeshesOneThread(import, pieces);
}

MergedMesh MergeObjMeshesOneThread(ModelImport& import, const std::vector<MeshPiece>& pieces) {
  MergedMesh out;
  const ObjModel& model = *import.obj;
  std::size_t corners = 0;
  for (const MeshPiece& piece : pieces) corners += piece.objMesh->position.size();
  MeshBuilder builder;
  builder.Reserve(std::min(corners, model.positions.size()), corners);

  // Joined vertex of each file position, kUnjoined until a corner uses it; reset on the way
  // out for the next node.
  std::vector<DWORD>& joined = import.objJoined;
  if (joined.size() != model.positions.size()) joined.assign(model.positions.size(), kUnjoined);
  struct Reset {
    const std::vector<MeshPiece>& pieces;
    std::vector<DWORD>& joined;
    ~Reset() {
      for (const MeshPiece& piece : pieces)
        for (const std::uint32_t p : piece.objMesh->position) joined[p] = kUnjoined;
    }
  } reset{pieces, joined};
  std::vector<Point3> polygon;
  std::vector<PolygonTriangle> triangles;
  TriangulationScratch scratch;
  for (const MeshPiece& piece : pieces) {
    const ObjMesh& m = *piece.objMesh;
    if (m.position.empty()) continue;

    const WORD matId = ObjMaterialId(out, m);

    for (const std::uint32_t p : m.position) {
      if (joined[p] != kUnjoined) continue;
      Point3 v = model.positions[p];
      if (!piece.identity) v = piece.transform.PointTransform(v);
      joined[p] = builder.AddVertex(v);
    }

    std::uint32_t begin = 0;
    for (const std::uint32_t end : m.faceEnd) {
      polygon.clear();
      for (std::uint32_t c = begin; c < end; ++c) polygon.push_back(builder.verts(joined[m.position[c]]));
      TriangulatePolygon(polygon, triangles, scratch);
      for (const PolygonTriangle& t : triangles) {
        std::uint32_t corner[3];
        DWORD v[3];
        for (int i = 0; i < 3; ++i) {
          corner[i] = begin + static_cast<std::uint32_t>(t.corner[i]);
          v[i] = joined[m.position[corner[i]]];
        }
        const int fi = builder.AddFace(v, t.edges, matId);
        if (m.hasUVs) {
          Point3 values[3];
          for (int i = 0; i < 3; ++i) {
            const std::uint32_t uv = m.uv[corner[i]];
            if (uv == ObjModel::kNoUV) continue;
            values[i] = model.uvs[uv];
            if (!m.uvw) values[i].z = 0.0f;
          }
          builder.SetMapFace(1, fi, values);
        }
      }
      begin = end;
    }
    if (builder.tooLarge()) break;
  }
  out.tooLarge = builder.tooLarge();
  if (!out.tooLarge) out.mesh = builder.Build();
  return out;
}

}  // namespace standalone
