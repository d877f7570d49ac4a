// Internal to the model-file import: the state of one import and the steps that turn an
// Assimp scene into meshes and materials of the standalone scene graph.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <assimp/scene.h>

#include "standalone/import/import_report.h"
#include "standalone/import/obj_file.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// The map channel of each UV set of one Assimp mesh (0: the set is absent).
using UVSetChannels = std::array<int, AI_MAX_NUMBER_OF_TEXTURECOORDS>;

struct ObjJoinTables;

struct ModelImport {
  std::string path;                   // as the caller named the model file, for messages
  std::filesystem::path folder;       // where its texture paths start
  const aiScene* scene = nullptr;     // the general reader's scene, or null
  const ObjModel* obj = nullptr;      // the fast OBJ reader's model, or null
  ImportReport* report = nullptr;     // never null while importing
  // Why the file's UVs were left out (the fast reader found a texture index out of range),
  // given to every geometric object made; "" when they were not.
  std::string uvProblem;
  // Standard materials made so far, by (material index, channel map of the mesh's UV sets),
  // so that a material shared by many nodes loads its image once.
  std::map<std::pair<unsigned, UVSetChannels>, std::shared_ptr<Material>> materials;
  // For MergeObjMeshes: the joined vertex of each file position of the node being built,
  // all unset between nodes (kept so that a file of many objects fills it once).
  std::vector<DWORD> objJoined;
  // Threads for MergeObjMeshes: 0 for PassThreadCount(), with nodes of few corners built
  // on one thread; from 2 on, every node is built on that many threads; 1, on one thread.
  int objMergeThreads = 0;
  // The parallel build's tables kept between the nodes of one file (workers, joined values).
  std::shared_ptr<ObjJoinTables> objTables;
};

// One Assimp mesh (or one mesh of the fast OBJ reader) placed in the space of the node
// being built.
struct MeshPiece {
  const aiMesh* mesh = nullptr;
  Matrix3 transform;
  bool identity = true;
  const ObjMesh* objMesh = nullptr;
};

// Several Assimp meshes merged into one host mesh: per face the material ID is the position
// of the mesh's material among the distinct materials in the order they first appear.
struct MergedMesh {
  Mesh mesh;
  std::vector<unsigned> materials;           // scene material index of each material ID
  std::vector<UVSetChannels> uvChannels;     // UV set channels of the first mesh using it
  bool tooLarge = false;
};

// Our row-vector transform from Assimp's column-vector matrix (the projective row dropped).
Matrix3 ToMatrix3(const aiMatrix4x4& m);
bool IsIdentity(const aiMatrix4x4& m);

// The channel of each UV set of `mesh`: the number a set's name states when it states one
// that is free, else k + 1 for set k when free, else the lowest free channel from 1.
UVSetChannels ChannelsOfUVSets(const aiMesh& mesh);

// Merges the pieces: polygons triangulated with their sides visible, points and lines
// skipped (counted in the report), corners at the same position joined, UV sets into their
// channels and vertex colour set 0 into channel 0.
MergedMesh MergeMeshes(ModelImport& import, const std::vector<MeshPiece>& pieces);

// The same for meshes of the fast OBJ reader (pieces with objMesh set, import.obj set):
// corners join by the file's position index first, so each file position is looked up by
// value once; the result is the mesh MergeMeshes gives for the same file read by Assimp.
// Built on several threads (import.objMergeThreads) when the node is large and its pieces
// share one transform, with the numbering of the one-thread build: vertices by the first
// corner using their position, map vertices by the first triangle corner using their
// (vertex, value), in face order.
MergedMesh MergeObjMeshes(ModelImport& import, const std::vector<MeshPiece>& pieces);

// The material ID of a fast-OBJ-reader mesh's material in `out`, which takes the material
// (and its UV channels) on first use; IDs past 0xFFFF are given as 0xFFFF.
WORD ObjMaterialId(MergedMesh& out, const ObjMesh& mesh);

// The one-thread build MergeObjMeshes gives, kept as the reference of the parallel one.
MergedMesh MergeObjMeshesOneThread(ModelImport& import, const std::vector<MeshPiece>& pieces);

// The parallel build; answers false (leaving `out` alone) for pieces it does not take:
// pieces without faces, pieces with different transforms, or counts past its 32-bit indices.
bool MergeObjMeshesParallel(ModelImport& import, const std::vector<MeshPiece>& pieces, int threads,
                            MergedMesh& out);

// The node material for a merged mesh: none without materials, the standard material for
// one, a multi/sub-object material with one slot per material ID for several.
std::shared_ptr<Material> NodeMaterial(ModelImport& import, const MergedMesh& merged);

}  // namespace standalone
