// The standalone scene graph.
#include "standalone/runtime/scene.h"

namespace standalone {
namespace {

// Implements the scene tree and the objects hung on it. Nodes own their children through
// unique_ptr and point back to the parent with a raw pointer, so AddChild, Adopt and Detach change
// that link together with the child list. World transforms climb the parent links, while name
// searches go down through the children. A texture tracks whether its image is owned or shared,
// and that decides who deletes it.
int liveMeshCopies = 0;

// A render-mesh copy that counts itself, so tests can see that callers release it.
class CountedMesh final : public Mesh {
 public:
  explicit CountedMesh(const Mesh& m) : Mesh(m) { ++liveMeshCopies; }
  ~CountedMesh() override { --liveMeshCopies; }
};

}  // namespace

Mesh* GeomObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
  ++requests_;
  switch (mode_) {
    case RenderMeshMode::Shared:
      needDelete = FALSE;
      return &mesh_;
    case RenderMeshMode::Copy:
      needDelete = TRUE;
      // The caller must delete this copy; Mesh's virtual destructor then brings the count back
      // down.
      return new CountedMesh(mesh_);
    case RenderMeshMode::None:
      break;
  }
  needDelete = FALSE;
  return nullptr;
}

int GeomObject::LiveMeshCopies() { return liveMeshCopies; }

BOOL ParamBlock::GetValue(int id, TimeValue, float& value, Interval&, int) {
  ++requests_;
  // A refused id leaves value untouched: with four values, id 3 is read and id 4 answers FALSE.
  if (id < 0 || static_cast<std::size_t>(id) >= values_.size()) return FALSE;
  value = values_[static_cast<std::size_t>(id)];
  return TRUE;
}

BitmapTexture::BitmapTexture() : params_(std::make_unique<ParamBlock>(std::vector<float>{0, 0, 1, 1})) {}

BitmapTexture::~BitmapTexture() {
  if (bitmap_ && !shared_) bitmap_->DeleteThis();
}

void BitmapTexture::SetBitmap(MemoryBitmap* bitmap) {
  // Setting the owned image again must not delete it, and a shared one is left to shared_.
  if (bitmap_ && bitmap_ != bitmap && !shared_) bitmap_->DeleteThis();
  shared_.reset();
  bitmap_ = bitmap;
}

void BitmapTexture::SetSharedBitmap(std::shared_ptr<MemoryBitmap> bitmap) {
  // Lets go of the old image first; the parameter holds its own reference, so passing the image
  // already shared keeps it alive.
  SetBitmap(nullptr);
  shared_ = std::move(bitmap);
  bitmap_ = shared_.get();
}

void BitmapTexture::SetCrop(float u, float v, float width, float height) {
  if (!params_) params_ = std::make_unique<ParamBlock>(std::vector<float>{});
  params_->values() = {u, v, width, height};
}

INode* SceneNode::GetChildNode(int i) {
  if (i < 0 || i >= NumberOfChildren()) return nullptr;
  return children_[static_cast<std::size_t>(i)].get();
}

ObjectState SceneNode::EvalWorldState(TimeValue, BOOL) { return ObjectState{object_.get()}; }

Matrix3 SceneNode::GetObjectTM(TimeValue t, Interval* valid) {
  if (valid) *valid = FOREVER;
  return parent_ ? local_ * parent_->GetObjectTM(t) : local_;
}

SceneNode* SceneNode::AddChild(std::string name) {
  auto child = std::make_unique<SceneNode>(std::move(name));
  child->parent_ = this;
  children_.push_back(std::move(child));
  // Stays valid when the vector grows, because only the unique_ptrs move, not the nodes.
  return children_.back().get();
}

std::unique_ptr<SceneNode> SceneNode::Detach(SceneNode* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (it->get() == child) {
      // Moved out before the erase, which would otherwise destroy the child and its subtree.
      std::unique_ptr<SceneNode> out = std::move(*it);
      children_.erase(it);
      out->parent_ = nullptr;
      return out;
    }
  }
  return nullptr;
}

SceneNode* SceneNode::Adopt(std::unique_ptr<SceneNode> child) {
  if (!child) return nullptr;
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

SceneNode* SceneNode::FindByName(const std::string& name) {
  if (name_ == name) return this;
  for (auto& c : children_)
    if (SceneNode* found = c->FindByName(name)) return found;
  return nullptr;
}

SceneNode* AddMeshNode(SceneNode& parent, const std::string& name, Mesh mesh) {
  SceneNode* node = parent.AddChild(name);
  node->SetObject(std::make_shared<GeomObject>(std::move(mesh)));
  return node;
}

}  // namespace standalone
