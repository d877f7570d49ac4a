// The standalone host's scene graph: named nodes with children and transforms, geometric
// objects with a mesh, non-geometric objects (cameras, lights, helpers), materials and
// textures of the classes the plug-in knows, and of any other class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/scene.h"
#include "standalone/runtime/memory_bitmap.h"

namespace standalone {

class SceneObject : public Object {
 public:
  ~SceneObject() override = default;
};

// A geometric object (superclass 16) holding its mesh.
class GeomObject final : public SceneObject {
 public:
  enum class RenderMeshMode {
    Shared,  // the object's own mesh, needDelete false
    Copy,    // a fresh copy each time, needDelete true
    None,    // no render mesh at all
  };

  GeomObject() = default;
  explicit GeomObject(Mesh mesh) : mesh_(std::move(mesh)) {}

  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
  BOOL IsRenderable() override { return renderable_; }
  Mesh* GetRenderMesh(TimeValue t, INode* node, View& view, BOOL& needDelete) override;

  Mesh& mesh() { return mesh_; }
  void SetRenderable(bool on) { renderable_ = on; }
  void SetRenderMeshMode(RenderMeshMode mode) { mode_ = mode; }

  int renderMeshRequests() const { return requests_; }
  static int LiveMeshCopies();  // copies handed out and not yet deleted

  // For reports: why the model file's UVs were left out of this mesh (the import's
  // warning, which names the cause), or "".
  std::string uvProblem;

 private:
  Mesh mesh_;
  bool renderable_ = true;
  RenderMeshMode mode_ = RenderMeshMode::Shared;
  int requests_ = 0;
};

// Any other object: a camera (0x20), light (0x30), helper (0x50), ... without a mesh.
class PlainObject final : public SceneObject {
 public:
  explicit PlainObject(SClass_ID superClass) : superClass_(superClass) {}
  SClass_ID SuperClassID() override { return superClass_; }
  BOOL IsRenderable() override { return FALSE; }
  Mesh* GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) override {
    needDelete = FALSE;
    return nullptr;
  }

 private:
  SClass_ID superClass_;
};

constexpr SClass_ID CAMERA_CLASS_ID = 0x20;
constexpr SClass_ID LIGHT_CLASS_ID = 0x30;
constexpr SClass_ID HELPER_CLASS_ID = 0x50;

class ParamBlock final : public IParamBlock {
 public:
  explicit ParamBlock(std::vector<float> values) : values_(std::move(values)) {}
  BOOL GetValue(int id, TimeValue t, float& value, Interval& valid, int tabIndex) override;
  std::vector<float>& values() { return values_; }
  int requests() const { return requests_; }

 private:
  std::vector<float> values_;
  int requests_ = 0;
};

class Texture : public Texmap {
 public:
  ~Texture() override = default;
};

// The bitmap texture (0x240, 0): UVW source, map channel, image and the crop parameters
// (block 0: cropU, cropV, cropWidth, cropHeight).
class BitmapTexture final : public Texture {
 public:
  BitmapTexture();
  ~BitmapTexture() override;

  Class_ID ClassID() override { return BITMAP_TEXTURE_CLASS_ID; }
  int GetUVWSource() override { return uvwSource_; }
  int GetMapChannel() override { return mapChannel_; }
  Bitmap* GetBitmap(TimeValue) override { return bitmap_; }
  IParamBlock* GetParamBlock(int i) override { return i == 0 ? params_.get() : nullptr; }

  void SetUVWSource(int source) { uvwSource_ = source; }
  void SetMapChannel(int channel) { mapChannel_ = channel; }
  // Takes ownership of the image (null: no image).
  void SetBitmap(MemoryBitmap* bitmap);
  // Shares an image with other textures (one decode for every reference to a file).
  void SetSharedBitmap(std::shared_ptr<MemoryBitmap> bitmap);
  MemoryBitmap* bitmap() { return bitmap_; }
  void SetCrop(float u, float v, float width, float height);
  void RemoveParamBlock() { params_.reset(); }
  ParamBlock* paramBlock() { return params_.get(); }
  // The file the image came from, for reports.
  std::string imagePath;
  // Without an image: the import's warning saying why (empty when none was given).
  std::string imageProblem;

 private:
  int uvwSource_ = 0;
  int mapChannel_ = 1;
  MemoryBitmap* bitmap_ = nullptr;       // owned unless shared_ holds it
  std::shared_ptr<MemoryBitmap> shared_;
  std::unique_ptr<ParamBlock> params_;
};

// A texture of any other class.
class OtherTexture final : public Texture {
 public:
  explicit OtherTexture(Class_ID id) : id_(id) {}
  Class_ID ClassID() override { return id_; }
  int GetUVWSource() override { return 0; }
  int GetMapChannel() override { return 1; }
  Bitmap* GetBitmap(TimeValue) override { return nullptr; }
  IParamBlock* GetParamBlock(int) override { return nullptr; }

 private:
  Class_ID id_;
};

class Material : public Mtl {
 public:
  ~Material() override = default;
  std::string name;
  // For reports: the material library that should define this material by name and does
  // not ("crate.mtl"); empty when it is defined, or nothing says where it should be.
  std::string undefinedIn;
};

// The standard material (2, 0); sub-texture 1 is its diffuse map.
class StdMaterial final : public Material {
 public:
  Class_ID ClassID() override { return STANDARD_MATERIAL_CLASS_ID; }
  int NumSubMtls() override { return 0; }
  Mtl* GetSubMtl(int) override { return nullptr; }
  Texmap* GetSubTexmap(int i) override { return i == 1 ? diffuse.get() : nullptr; }
  std::shared_ptr<Texture> diffuse;
};

// The multi/sub-object material (0x200, 0); slots may be empty.
class MultiMaterial final : public Material {
 public:
  Class_ID ClassID() override { return MULTI_MATERIAL_CLASS_ID; }
  int NumSubMtls() override { return static_cast<int>(slots.size()); }
  Mtl* GetSubMtl(int i) override {
    return i >= 0 && i < NumSubMtls() ? slots[static_cast<std::size_t>(i)].get() : nullptr;
  }
  Texmap* GetSubTexmap(int) override { return nullptr; }
  std::vector<std::shared_ptr<Material>> slots;
  // A projection rig: sub-materials 2 to 7 are photos of the six sides, chosen by face
  // normal (a scene file's "projection" material), rather than one material per face.
  bool projection = false;
};

// A material of any other class, optionally with a diffuse map.
class OtherMaterial final : public Material {
 public:
  explicit OtherMaterial(Class_ID id) : id_(id) {}
  Class_ID ClassID() override { return id_; }
  int NumSubMtls() override { return 0; }
  Mtl* GetSubMtl(int) override { return nullptr; }
  Texmap* GetSubTexmap(int i) override { return i == 1 ? diffuse.get() : nullptr; }
  std::shared_ptr<Texture> diffuse;

 private:
  Class_ID id_;
};

class SceneNode final : public INode {
 public:
  explicit SceneNode(std::string name) : name_(std::move(name)) {}

  const char* GetName() override { return name_.c_str(); }
  int NumberOfChildren() override { return static_cast<int>(children_.size()); }
  INode* GetChildNode(int i) override;
  ObjectState EvalWorldState(TimeValue t, BOOL evalHidden = TRUE) override;
  // The world transform: the node's own transform, then its parents'.
  Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr) override;
  Mtl* GetMtl() override { return material_.get(); }

  SceneNode* AddChild(std::string name);
  // Removes a child (and its subtree) from the scene and hands it to the caller.
  std::unique_ptr<SceneNode> Detach(SceneNode* child);
  // Makes a detached node (and its subtree) this node's last child.
  SceneNode* Adopt(std::unique_ptr<SceneNode> child);

  const std::string& name() const { return name_; }
  SceneNode* parent() const { return parent_; }
  SceneNode* child(int i) const { return children_[static_cast<std::size_t>(i)].get(); }
  int childCount() const { return static_cast<int>(children_.size()); }
  void SetObject(std::shared_ptr<SceneObject> object) { object_ = std::move(object); }
  SceneObject* object() const { return object_.get(); }
  void SetTransform(const Matrix3& local) { local_ = local; }
  const Matrix3& transform() const { return local_; }
  void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
  Material* material() const { return material_.get(); }

  // Depth-first search of this node's subtree (the node itself included).
  SceneNode* FindByName(const std::string& name);

 private:
  std::string name_;
  SceneNode* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneNode>> children_;
  std::shared_ptr<SceneObject> object_;
  std::shared_ptr<Material> material_;
  Matrix3 local_;
};

// Convenience for tests and importers: a geometric node with the given mesh under parent.
SceneNode* AddMeshNode(SceneNode& parent, const std::string& name, Mesh mesh);

}  // namespace standalone
