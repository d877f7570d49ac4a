// The load result's byte layout, in the machine's own byte order (both ends are the same
// program): a magic word; the outcome; the report; tables of images, textures and materials
// (each entry referring only to earlier ones); the node tree in depth-first order; an end
// word. Writing goes through a buffer except for large arrays; reading checks every count
// against the bytes left (or, for an array left in the writer's memory, against what the
// reader allows from there) before it allocates.
// Each large array is a tag, then either its bytes or its address in the writing process,
// which the reader copies straight into the scene's own arrays with process_vm_readv (so
// they are copied once, and the writer allocates nothing for them).
#include "standalone/isolation/scene_transfer.h"

#include "standalone/isolation/scene_transfer_layout.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "standalone/import/import_workers.h"

namespace standalone {
namespace {

using namespace scene_transfer;

// Streams a scene to a file descriptor in the exact order the reader consumes it. One class does
// the raw output, buffering small pieces and remembering the first failure; the other walks the
// scene. Collect has to come first, because it numbers the bitmaps, textures and materials that
// Tables writes in number order and Nodes then refers to. With arrays left in place the file holds
// addresses in this process, so the scene must stay alive and unchanged until the reader has
// copied them.
class Writer {
 public:
  Writer(int fd, bool leaveArraysInPlace) : fd_(fd), inPlace_(leaveArraysInPlace) {}
  // Neither closes the descriptor nor writes what is still buffered; Finish has to be called for
  // that.
  ~Writer() = default;

  // Writes the value's raw memory, so its type fixes the width in the file. Callers cast to
  // fixed-width types because the reader must get the same number of bytes back.
  template <typename T>
  void Put(const T& value) {
    Bytes(&value, sizeof value);
  }
  void Bytes(const void* data, std::size_t size) {
    // A piece of 64 KiB or more skips the buffer. The buffered bytes go out first, or the file
    // would be out of order.
    if (size >= kDirect) {
      Flush();
      Out(data, size);
      return;
    }
    // Whatever gets here is smaller than the buffer's limit, so after a flush it fits.
    if (buffer_.size() + size > kBuffer) Flush();
    const std::size_t at = buffer_.size();
    buffer_.resize(at + size);
    // An empty vector may hand in a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) std::memcpy(buffer_.data() + at, data, size);
  }
  void String(const std::string& s) {
    Put(static_cast<std::uint64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  // A large array of `size` bytes (its count already written).
  void Array(const void* data, std::size_t size) {
    // The size in bytes decides, not the item count: with 12-byte items, 5461 (65532 bytes) are
    // written out and 5462 (65544 bytes) stay in place.
    if (inPlace_ && size >= kInPlaceMinBytes) {
      Put(kArrayInPlace);
      Put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data)));
      return;
    }
    Put(kArrayBytes);
    Bytes(data, size);
  }
  // Call it last: it sends the remaining bytes, and it is where a failed write comes to light,
  // since the other methods return nothing.
  bool Finish() {
    Flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kBuffer = 1 << 20, kDirect = 1 << 16;
  // The buffer is emptied even after a failure, so it does not keep growing while the rest of the
  // scene is walked.
  void Flush() {
    Out(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  // write may take fewer bytes than asked, so the loop sends the rest. After a real failure ok_
  // stays false and later calls do nothing, leaving the file with only the part written before it.
  void Out(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (ok_ && size > 0) {
      const ssize_t n = write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      p += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  int fd_;
  bool inPlace_;
  bool ok_ = true;
  std::vector<char> buffer_;
};

// Numbering of the shared parts, in the order they are first met.
class SceneWriter {
 public:
  explicit SceneWriter(Writer& out) : out_(out) {}

  // Looks only at the nodes below the one given, so a material on the root itself is not collected
  // from there; Nodes leaves out the root's own data in the same way.
  void Collect(SceneNode& node) {
    for (int i = 0; i < node.childCount(); ++i) {
      SceneNode& child = *node.child(i);
      if (child.material()) MaterialId(child.material());
      Collect(child);
    }
  }

  void Tables() {
    out_.Put(static_cast<std::uint32_t>(bitmaps_.size()));
    for (MemoryBitmap* b : bitmaps_) {
      out_.Put(static_cast<std::int32_t>(b->Width()));
      out_.Put(static_cast<std::int32_t>(b->Height()));
      // No item count goes before the pixels, because the reader works it out from the width and
      // height just written.
      out_.Array(b->pixels(), static_cast<std::size_t>(b->Width()) * static_cast<std::size_t>(b->Height()) *
                                  sizeof(BMM_Color_64));
    }
    out_.Put(static_cast<std::uint32_t>(textures_.size()));
    for (Texture* t : textures_) WriteTexture(*t);
    out_.Put(static_cast<std::uint32_t>(materials_.size()));
    for (Material* m : materials_) WriteMaterial(*m);
  }

  // The child count comes first and each child's whole subtree follows its own fields, so the
  // reader can rebuild the tree by the same recursion without parent links.
  void Nodes(SceneNode& node) {
    out_.Put(static_cast<std::uint32_t>(node.childCount()));
    for (int i = 0; i < node.childCount(); ++i) {
      SceneNode& child = *node.child(i);
      out_.String(child.name());
      for (int r = 0; r < 4; ++r) out_.Put(child.transform().GetRow(r));
      // Collect has numbered each node's material, so `at` finds it; it would throw if the tree
      // had gained a material since then.
      out_.Put(child.material() ? static_cast<std::int32_t>(materialIds_.at(child.material()))
                                : std::int32_t{-1});
      WriteObject(child.object());
      Nodes(child);
    }
  }

 private:
  // emplace inserts only when the pointer is new, so two textures that share an image give one
  // table entry and the reader can share it again. The id is the table's size before the push,
  // which makes it the entry's index.
  std::int32_t BitmapId(MemoryBitmap* b) {
    if (!b) return -1;
    auto [it, added] = bitmapIds_.emplace(b, static_cast<int>(bitmaps_.size()));
    if (added) bitmaps_.push_back(b);
    return it->second;
  }
  std::int32_t TextureId(Texture* t) {
    if (!t) return -1;
    if (auto it = textureIds_.find(t); it != textureIds_.end()) return it->second;
    // Numbers the image along with its texture, because WriteTexture later looks it up with `at`
    // and needs it to be there.
    if (auto* b = dynamic_cast<BitmapTexture*>(t)) BitmapId(b->bitmap());
    const int id = static_cast<int>(textures_.size());
    textureIds_[t] = id;
    textures_.push_back(t);
    return id;
  }
  // Post-order, so that a material's slots are numbered before it; a material met again
  // while its own slots are being numbered (a cycle) is left out of them.
  std::int32_t MaterialId(Material* m) {
    if (!m) return -1;
    if (auto it = materialIds_.find(m); it != materialIds_.end()) return it->second;
    if (!visiting_.insert(m).second) return -1;
    // For a multi material over two new materials, the first gets 0, the second 1 and the multi
    // material 2, so the reader already has both slots in its table when it comes to index 2.
    if (auto* multi = dynamic_cast<MultiMaterial*>(m))
      for (auto& slot : multi->slots) MaterialId(slot.get());
    if (auto* s = dynamic_cast<StdMaterial*>(m)) TextureId(s->diffuse.get());
    if (auto* o = dynamic_cast<OtherMaterial*>(m)) TextureId(o->diffuse.get());
    visiting_.erase(m);
    const int id = static_cast<int>(materials_.size());
    materialIds_[m] = id;
    materials_.push_back(m);
    return id;
  }
  // Only looks up and never numbers: Tables is looping over materials_ when this is called, and
  // adding an entry could invalidate that loop. Null slots are not in the map and come out as -1.
  std::int32_t KnownMaterial(Material* m) const {
    auto it = materialIds_.find(m);
    return it == materialIds_.end() ? -1 : it->second;
  }
  std::int32_t KnownTexture(Texture* t) const {
    auto it = textureIds_.find(t);
    return it == textureIds_.end() ? -1 : it->second;
  }

  void WriteTexture(Texture& t) {
    if (auto* b = dynamic_cast<BitmapTexture*>(&t)) {
      out_.Put(kBitmapTexture);
      out_.Put(static_cast<std::int32_t>(b->GetUVWSource()));
      out_.Put(static_cast<std::int32_t>(b->GetMapChannel()));
      out_.String(b->imagePath);
      out_.String(b->imageProblem);
      out_.Put(b->bitmap() ? static_cast<std::int32_t>(bitmapIds_.at(b->bitmap())) : std::int32_t{-1});
      ParamBlock* params = b->paramBlock();
      // The flag tells a texture without a parameter block from one whose block is empty.
      out_.Put(static_cast<std::uint8_t>(params != nullptr));
      if (params) {
        out_.Put(static_cast<std::uint64_t>(params->values().size()));
        out_.Bytes(params->values().data(), params->values().size() * sizeof(float));
      }
      return;
    }
    out_.Put(kOtherTexture);
    out_.Put(t.ClassID());
  }

  void WriteMaterial(Material& m) {
    if (auto* multi = dynamic_cast<MultiMaterial*>(&m)) {
      out_.Put(kMulti);
      out_.String(m.name);
      out_.Put(static_cast<std::uint8_t>(multi->projection));
      out_.Put(static_cast<std::uint64_t>(multi->slots.size()));
      for (auto& slot : multi->slots) out_.Put(KnownMaterial(slot.get()));
    } else if (auto* s = dynamic_cast<StdMaterial*>(&m)) {
      out_.Put(kStandard);
      out_.String(m.name);
      out_.Put(KnownTexture(s->diffuse.get()));
    } else {
      // Any material that is neither multi nor standard lands here and keeps its class id. If it
      // is not an OtherMaterial either, the cast gives null and no texture is written.
      auto* o = dynamic_cast<OtherMaterial*>(&m);
      out_.Put(kOtherMaterial);
      out_.String(m.name);
      out_.Put(m.ClassID());
      out_.Put(o ? KnownTexture(o->diffuse.get()) : std::int32_t{-1});
    }
    out_.String(m.undefinedIn);
  }

  void WriteObject(SceneObject* object) {
    if (!object) {
      out_.Put(kNoObject);
      return;
    }
    if (auto* g = dynamic_cast<GeomObject*>(object)) {
      out_.Put(kGeometric);
      out_.Put(static_cast<std::uint8_t>(g->IsRenderable() != FALSE));
      out_.String(g->uvProblem);
      WriteMesh(g->mesh());
      return;
    }
    // An object that is not a GeomObject keeps only its superclass id, from which the reader makes
    // a PlainObject.
    out_.Put(kPlain);
    out_.Put(static_cast<std::uint32_t>(object->SuperClassID()));
  }

  void WriteMesh(Mesh& mesh) {
    const std::size_t verts = static_cast<std::size_t>(mesh.getNumVerts());
    const std::size_t faces = static_cast<std::size_t>(mesh.getNumFaces());
    out_.Put(static_cast<std::uint64_t>(verts));
    out_.Array(mesh.verts(), verts * sizeof(Point3));
    out_.Put(static_cast<std::uint64_t>(faces));
    out_.Array(mesh.faces(), faces * sizeof(Face));
    // Selection: one byte per eight vertices.
    std::vector<std::uint8_t> selection((verts + 7) / 8, 0);
    // Vertex 9 sets bit 1 of byte 1. The reader derives the number of bytes from the vertex count,
    // so none is written.
    for (std::size_t v = 0; v < verts; ++v)
      if (mesh.vertSel()[static_cast<int>(v)]) selection[v / 8] |= static_cast<std::uint8_t>(1u << (v % 8));
    // Uses Bytes, not Array: this vector dies when the method returns, so an address left in the
    // file would point at freed memory.
    out_.Bytes(selection.data(), selection.size());
    // The number of channels has to precede them and the output is not revisited, so they are
    // counted in a pass of their own. Both loops must apply the same test, or the count would not
    // match what follows.
    std::uint32_t channels = 0;
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch) channels += mesh.mapSupport(ch) ? 1 : 0;
    out_.Put(channels);
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch) {
      if (!mesh.mapSupport(ch)) continue;
      const std::size_t mv = static_cast<std::size_t>(mesh.getNumMapVerts(ch));
      const TVFace* mf = mesh.mapFaces(ch);
      out_.Put(static_cast<std::int32_t>(ch));
      // A channel can have map vertices without faces. When there are faces, their number is the
      // mesh's face count, so only this flag is needed.
      out_.Put(static_cast<std::uint8_t>(mf != nullptr));
      out_.Put(static_cast<std::uint64_t>(mv));
      out_.Array(mesh.mapVerts(ch), mv * sizeof(Point3));
      if (mf) out_.Array(mf, faces * sizeof(TVFace));
    }
  }

  Writer& out_;
  // In these three lists an entry's position is its id. The pointers are borrowed from the scene,
  // which has to outlive this writer.
  std::vector<MemoryBitmap*> bitmaps_;
  std::vector<Texture*> textures_;
  std::vector<Material*> materials_;
  std::map<MemoryBitmap*, int> bitmapIds_;
  std::map<Texture*, int> textureIds_;
  std::map<Material*, int> materialIds_;
  std::set<Material*> visiting_;
};

}  // namespace

// `ok` is the import's outcome and is merely recorded; the return value says whether all the bytes
// were written. After false the file may hold just the beginning of a result.
bool WriteLoadResult(int fd, bool ok, const std::string& error, const ImportReport& report, SceneNode& root,
                     bool leaveArraysInPlace) {
  Writer out(fd, leaveArraysInPlace);
  out.Put(kMagic);
  out.Put(static_cast<std::uint8_t>(ok));
  out.String(error);
  out.Put(static_cast<std::uint64_t>(report.warnings.size()));
  for (const std::string& w : report.warnings) out.String(w);
  // The six counts go out as 64-bit values whatever their type in the report, in the order
  // ReadLoadResult takes them; a new one has to be added at both ends.
  out.Put(static_cast<std::int64_t>(report.nodes));
  out.Put(static_cast<std::int64_t>(report.geometricNodes));
  out.Put(static_cast<std::int64_t>(report.faces));
  out.Put(static_cast<std::int64_t>(report.skippedPrimitives));
  out.Put(static_cast<std::int64_t>(report.textures));
  out.Put(static_cast<std::int64_t>(report.missingImages));
  SceneWriter scene(out);
  scene.Collect(root);
  scene.Tables();
  scene.Nodes(root);
  out.Put(kEnd);
  return out.Finish();
}

}  // namespace standalone
