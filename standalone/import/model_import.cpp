// Reading a model file through Assimp and building nodes from its hierarchy, or one merged
// mesh from all of it.
#include "standalone/import/model_import.h"

#include <assimp/config.h>
#include <assimp/postprocess.h>

#include <assimp/Importer.hpp>
#include <cctype>
#include <new>
#include <set>
#include <system_error>

#include "standalone/import/finite_values.h"
#include "standalone/import/model_parts.h"
#include "standalone/import/size_claims.h"

namespace standalone {
namespace {

// Deeper hierarchies than this are refused rather than walked (stack depth).
constexpr int kMaxNodeDepth = 512;

// Whether `path` names a file at all; false with the message when it does not.
bool IsModelFile(const std::string& path, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return true;
  if (error)
    *error = path + (std::filesystem::is_directory(path, ec) ? ": is a folder, not a model file"
                     : std::filesystem::exists(path, ec)    ? ": not a regular file"
                                                            : ": no such file");
  return false;
}

bool IsObjPath(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".obj";
}

const aiScene* ReadModel(Assimp::Importer& importer, const std::string& path, std::string* error) {
  if (!IsModelFile(path, error)) return nullptr;
  // A file that claims more than it holds would have the reader allocate and wait for it.
  if (const std::string problem = SizeClaimProblem(path); !problem.empty()) {
    if (error) *error = path + ": " + problem;
    return nullptr;
  }
  // Pivot helper nodes of FBX files would stand between the user's nodes.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  // A file without meshes would otherwise get a made-up mesh drawing its skeleton.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
  // No triangulation: polygons are split here so that their sides stay visible. No joining
  // by the library either: the mesh builder joins positions and (position, UV) pairs
  // itself, which gives the same result in about half the time on a million triangles.
  // A material's UV transform (glTF's KHR_texture_transform, the offset, scale and rotation
  // Assimp reads as AI_MATKEY_UVTRANSFORM) is applied to the UVs its texture reads, so that
  // the layout and the bake show the texture where the model puts it.
  const unsigned flags = aiProcess_ValidateDataStructure | aiProcess_TransformUVCoords;
  const aiScene* scene = nullptr;
  try {
    scene = importer.ReadFile(path, flags);
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory to read the file";
    return nullptr;
  } catch (const std::exception& e) {
    if (error) *error = path + ": " + e.what();
    return nullptr;
  }
  if (!scene || !scene->mRootNode) {
    std::string why = importer.GetErrorString();
    if (error) *error = path + ": " + (why.empty() ? "cannot be read as a model file" : why);
    return nullptr;
  }
  return scene;
}

// What makes a merged mesh unusable ("mesh too large", a non-finite value), or "".
std::string MeshProblem(const MergedMesh& merged) {
  return merged.tooLarge ? "mesh too large" : NonFiniteInMesh(merged.mesh);
}

std::string FileStem(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  return stem.empty() ? "Model" : stem;
}

class NodeBuilder {
 public:
  explicit NodeBuilder(ModelImport& import) : import_(import) {
    if (!import.scene) return;
    for (unsigned i = 0; i < import.scene->mNumCameras; ++i)
      if (import.scene->mCameras[i]) cameras_.insert(import.scene->mCameras[i]->mName.C_Str());
    for (unsigned i = 0; i < import.scene->mNumLights; ++i)
      if (import.scene->mLights[i]) lights_.insert(import.scene->mLights[i]->mName.C_Str());
  }

  // Gives `target` the object for Assimp node `source`'s own meshes, or a non-geometric one.
  bool SetObject(const aiNode& source, SceneNode& target, std::string* error) {
    std::vector<MeshPiece> pieces;
    for (unsigned i = 0; i < source.mNumMeshes; ++i) {
      const unsigned m = source.mMeshes[i];
      if (m < import_.scene->mNumMeshes && import_.scene->mMeshes[m])
        pieces.push_back({import_.scene->mMeshes[m], {}, true, nullptr});
    }
    return SetObject(pieces, source.mName.C_Str(), target, error);
  }

  // The same for the pieces of one node (of either reader) and the node's name in the file.
  bool SetObject(const std::vector<MeshPiece>& pieces, const std::string& name, SceneNode& target,
                 std::string* error) {
    if (!pieces.empty()) {
      MergedMesh merged = import_.obj ? MergeObjMeshes(import_, pieces) : MergeMeshes(import_, pieces);
      if (const std::string bad = MeshProblem(merged); !bad.empty()) {
        if (error) *error = import_.path + ": node \"" + target.name() + "\": " + bad;
        return false;
      }
      if (merged.mesh.getNumFaces() > 0) {
        import_.report->faces += merged.mesh.getNumFaces();
        ++import_.report->geometricNodes;
        target.SetMaterial(NodeMaterial(import_, merged));
        auto object = std::make_shared<GeomObject>(std::move(merged.mesh));
        object->uvProblem = import_.uvProblem;
        target.SetObject(std::move(object));
        return true;
      }
    }
    SClass_ID kind = HELPER_CLASS_ID;
    if (cameras_.count(name))
      kind = CAMERA_CLASS_ID;
    else if (lights_.count(name))
      kind = LIGHT_CLASS_ID;
    target.SetObject(std::make_shared<PlainObject>(kind));
    return true;
  }

  bool AddNode(const aiNode& source, SceneNode& parent, const Matrix3& local, int depth, std::string* error) {
    if (depth > kMaxNodeDepth) {
      if (error)
        *error = import_.path + ": node hierarchy deeper than " + std::to_string(kMaxNodeDepth) + " levels";
      return false;
    }
    std::string name = source.mName.C_Str();
    if (name.empty()) name = "Node";
    if (const std::string bad = NonFiniteInTransform(local); !bad.empty()) {
      if (error) *error = import_.path + ": node \"" + name + "\": " + bad;
      return false;
    }
    SceneNode* node = parent.AddChild(name);
    ++import_.report->nodes;
    node->SetTransform(local);
    if (!SetObject(source, *node, error)) return false;
    for (unsigned i = 0; i < source.mNumChildren; ++i) {
      const aiNode* child = source.mChildren[i];
      if (child && !AddNode(*child, *node, ToMatrix3(child->mTransformation), depth + 1, error)) return false;
    }
    return true;
  }

  // Every mesh below `source`, placed by the transforms down to it (`toTop` for source).
  bool CollectPieces(const aiNode& source, const Matrix3& toTop, int depth, std::vector<MeshPiece>& pieces,
                     std::string* error) {
    if (depth > kMaxNodeDepth) {
      if (error)
        *error = import_.path + ": node hierarchy deeper than " + std::to_string(kMaxNodeDepth) + " levels";
      return false;
    }
    for (unsigned i = 0; i < source.mNumMeshes; ++i) {
      const unsigned m = source.mMeshes[i];
      if (m < import_.scene->mNumMeshes && import_.scene->mMeshes[m])
        pieces.push_back({import_.scene->mMeshes[m], toTop, false, nullptr});
    }
    for (unsigned i = 0; i < source.mNumChildren; ++i) {
      const aiNode* child = source.mChildren[i];
      if (child &&
          !CollectPieces(*child, ToMatrix3(child->mTransformation) * toTop, depth + 1, pieces, error))
        return false;
    }
    return true;
  }

 private:
  ModelImport& import_;
  std::set<std::string> cameras_, lights_;
};

ModelImport StartImport(const std::string& path, const aiScene* scene, ImportReport* report) {
  ModelImport import;
  import.path = path;
  import.folder = std::filesystem::path(path).parent_path();
  import.scene = scene;
  import.report = report;
  return import;
}

// The fast OBJ reader's model as Assimp's OBJ reader lays it out: a root without meshes or
// transform, one child per object.
// Gives `node` the whole file's merged mesh and its material; false (with *error naming the
// file) when the mesh is unusable.
bool SetMergedNode(ModelImport& import, MergedMesh& merged, SceneNode& node, std::string* error) {
  if (const std::string bad = MeshProblem(merged); !bad.empty()) {
    if (error) *error = import.path + ": " + bad;
    return false;
  }
  if (merged.mesh.getNumFaces() == 0) import.report->Warn(import.path + ": the file has no faces");
  import.report->faces += merged.mesh.getNumFaces();
  ++import.report->geometricNodes;
  node.SetMaterial(NodeMaterial(import, merged));
  auto object = std::make_shared<GeomObject>(std::move(merged.mesh));
  object->uvProblem = import.uvProblem;
  node.SetObject(std::move(object));
  return true;
}

bool ObjNodes(const std::string& path, const ObjModel& model, SceneNode& parent, ImportReport* report,
              std::string* error) {
  ModelImport import = StartImport(path, nullptr, report);
  import.obj = &model;
  NodeBuilder builder(import);
  const int before = parent.childCount();
  auto undo = [&]() {
    while (parent.childCount() > before) parent.Detach(parent.child(parent.childCount() - 1));
    return false;
  };
  const Matrix3 identity = ToMatrix3(aiMatrix4x4()) * ToMatrix3(aiMatrix4x4());
  try {
    std::vector<MeshPiece> pieces;
    for (const ObjObject& object : model.objects) {
      SceneNode* node = parent.AddChild(object.name.empty() ? "Node" : object.name);
      ++report->nodes;
      node->SetTransform(identity);
      pieces.clear();
      for (const ObjMesh& mesh : object.meshes) pieces.push_back({nullptr, {}, true, &mesh});
      if (!builder.SetObject(pieces, object.name, *node, error)) return undo();
    }
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory for the scene";
    return undo();
  }
  return true;
}

// Every mesh of the fast OBJ reader's model in one node, placed as Assimp's nodes place them.
bool ObjMerged(const std::string& path, const ObjModel& model, SceneNode& node, ImportReport* report,
               std::string* error) {
  ModelImport import = StartImport(path, nullptr, report);
  import.obj = &model;
  const Matrix3 toTop = ToMatrix3(aiMatrix4x4()) * ToMatrix3(aiMatrix4x4());
  try {
    std::vector<MeshPiece> pieces;
    for (const ObjObject& object : model.objects)
      for (const ObjMesh& mesh : object.meshes) pieces.push_back({nullptr, toTop, false, &mesh});
    MergedMesh merged = MergeObjMeshes(import, pieces);
    if (!SetMergedNode(import, merged, node, error)) return false;
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory for the scene";
    return false;
  }
  return true;
}

// Reads an OBJ file with the fast reader: 1 read (model filled), 0 left to Assimp, -1 failed.
int ReadFastObj(const std::string& path, ObjReader reader, ObjModel& model, std::string* error) {
  if (reader != ObjReader::Fast || !IsObjPath(path)) return 0;
  switch (ReadObjFile(path, model, error)) {
    case ObjReadResult::Read:
      return 1;
    case ObjReadResult::Failed:
      return -1;
    case ObjReadResult::Declined:
      break;
  }
  return 0;
}

}  // namespace

bool ImportModelNodes(const std::string& path, SceneNode& parent, ImportReport* report, std::string* error,
                      ObjReader reader) {
  if (!IsModelFile(path, error)) return false;
  std::string uvProblem;
  {
    ObjModel model;
    const int fast = ReadFastObj(path, reader, model, error);
    if (fast != 0) return fast > 0 && ObjNodes(path, model, parent, report, error);
    if (!model.badUV.empty()) uvProblem = path + ": " + model.badUV + "; it is read without its UVs";
  }
  Assimp::Importer importer;
  const aiScene* scene = ReadModel(importer, path, error);
  if (!scene) return false;
  ModelImport import = StartImport(path, scene, report);
  import.uvProblem = uvProblem;
  if (!uvProblem.empty()) report->Warn(uvProblem);
  NodeBuilder builder(import);

  // On failure the nodes added so far are taken away again, leaving parent as it was.
  const int before = parent.childCount();
  auto undo = [&]() {
    while (parent.childCount() > before) parent.Detach(parent.child(parent.childCount() - 1));
    return false;
  };
  const aiNode& root = *scene->mRootNode;
  const Matrix3 rootTM = ToMatrix3(root.mTransformation);
  try {
    if (root.mNumMeshes > 0) {
      std::string name = root.mName.C_Str();
      if (const std::string bad = NonFiniteInTransform(rootTM); !bad.empty()) {
        if (error) *error = path + ": node \"" + name + "\": " + bad;
        return undo();
      }
      SceneNode* node = parent.AddChild(name.empty() ? FileStem(path) : name);
      ++report->nodes;
      node->SetTransform(rootTM);
      if (!builder.SetObject(root, *node, error)) return undo();
    }
    for (unsigned i = 0; i < root.mNumChildren; ++i) {
      const aiNode* child = root.mChildren[i];
      if (child && !builder.AddNode(*child, parent, ToMatrix3(child->mTransformation) * rootTM, 1, error))
        return undo();
    }
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory for the scene";
    return undo();
  }
  return true;
}

bool ImportModelMerged(const std::string& path, SceneNode& node, ImportReport* report, std::string* error,
                       ObjReader reader) {
  if (!IsModelFile(path, error)) return false;
  std::string uvProblem;
  {
    ObjModel model;
    const int fast = ReadFastObj(path, reader, model, error);
    if (fast != 0) return fast > 0 && ObjMerged(path, model, node, report, error);
    if (!model.badUV.empty()) uvProblem = path + ": " + model.badUV + "; it is read without its UVs";
  }
  Assimp::Importer importer;
  const aiScene* scene = ReadModel(importer, path, error);
  if (!scene) return false;
  ModelImport import = StartImport(path, scene, report);
  import.uvProblem = uvProblem;
  if (!uvProblem.empty()) report->Warn(uvProblem);
  NodeBuilder builder(import);
  try {
    std::vector<MeshPiece> pieces;
    if (!builder.CollectPieces(*scene->mRootNode, ToMatrix3(scene->mRootNode->mTransformation), 0, pieces,
                               error))
      return false;
    MergedMesh merged = MergeMeshes(import, pieces);
    if (!SetMergedNode(import, merged, node, error)) return false;
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory for the scene";
    return false;
  }
  return true;
}

}  // namespace standalone
