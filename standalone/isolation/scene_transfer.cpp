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
#include "standalone/runtime/worker_threads.h"

namespace standalone {
namespace {

// Turns a loaded scene into a byte stream and back. WriteLoadResult has a SceneWriter walk the
// tree to number the shared materials, textures and images, then write those tables, then the
// nodes that refer to them by number. ReadLoadResult takes a Reader and a SceneReader through the
// same fields in the same order, so a change to a write needs the matching change to its read.
// Failures while reading are thrown and caught in ReadLoadResult, which takes the nodes already
// added off the root again. The large arrays of a mesh are gathered in ArrayJobs and filled
// together.
constexpr std::uint64_t kMagic = 0x31544C5341504D4Cull;  // "LMPASLT1"
constexpr std::uint64_t kEnd = 0x444E45544C534552ull;
// Deepest node level SceneReader::Nodes accepts. The root's call has depth 0 and its children are
// level 1, so a node at level 100000 passes and one at level 100001 ends the read as damaged, even
// if it has no children.
constexpr int kMaxDepth = 100000;

// The fixed underlying type makes each tag in these enums exactly one byte in the stream, which
// the reader takes back as std::uint8_t.
enum : std::uint8_t { kNoObject = 0, kGeometric = 1, kPlain = 2 };
enum : std::uint8_t { kBitmapTexture = 0, kOtherTexture = 1 };
enum : std::uint8_t { kStandard = 0, kMulti = 1, kOtherMaterial = 2 };
enum : std::uint8_t { kArrayBytes = 0, kArrayInPlace = 1 };

// Arrays smaller than this are written out even when arrays stay in place.
constexpr std::size_t kInPlaceMinBytes = 1 << 16;

// Buffers small values and sends large blocks straight to the descriptor, keeping the order of the
// calls. Errors are not reported call by call; only Finish() tells.
class Writer {
 public:
  Writer(int fd, bool leaveArraysInPlace) : fd_(fd), inPlace_(leaveArraysInPlace) {}
  // Neither flushes nor closes fd_: without a call to Finish() the bytes still in the buffer are
  // lost, and the descriptor stays the caller's.
  ~Writer() = default;

  // Copies the value's bytes as they lie in memory, so the argument's type is the format: callers
  // cast to a fixed-width type, and the reader must Get the same one.
  template <typename T>
  void Put(const T& value) {
    Bytes(&value, sizeof value);
  }
  void Bytes(const void* data, std::size_t size) {
    // A block of 64 KiB or more skips the buffer. What is buffered must go out first, or the block
    // would overtake fields written before it.
    if (size >= kDirect) {
      Flush();
      Out(data, size);
      return;
    }
    // Keeps the buffer within 1 MiB: with 1,000,000 bytes waiting, 60,000 more would pass
    // 1,048,576, so the waiting bytes are written first.
    if (buffer_.size() + size > kBuffer) Flush();
    const auto* p = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
  }
  void String(const std::string& s) {
    Put(static_cast<std::uint64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  // A large array of `size` bytes (its count already written).
  void Array(const void* data, std::size_t size) {
    // With items of 8 bytes, 8192 of them reach the 64 KiB limit and leave only a tag and an
    // address in the stream; 8191 are written out. The address must stay good after this call, so
    // never pass a temporary here.
    if (inPlace_ && size >= kInPlaceMinBytes) {
      Put(kArrayInPlace);
      Put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data)));
      return;
    }
    Put(kArrayBytes);
    Bytes(data, size);
  }
  bool Finish() {
    Flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kBuffer = 1 << 20, kDirect = 1 << 16;
  void Flush() {
    Out(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  // write() may take only part of the data, so the loop goes on from where it stopped and retries
  // when a signal interrupts it. A result of 0 counts as failure, which also keeps the loop from
  // spinning.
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
  // Cleared by the first failed write and never set again, so later output is dropped and Finish()
  // answers false.
  bool ok_ = true;
  std::vector<char> buffer_;
};

// Numbering of the shared parts, in the order they are first met.
class SceneWriter {
 public:
  explicit SceneWriter(Writer& out) : out_(out) {}

  // Must run before Tables() and Nodes(), which use the numbers given here. The root's own
  // material is not visited, as Nodes() too writes only what lies below the root.
  void Collect(SceneNode& node) {
    for (int i = 0; i < node.childCount(); ++i) {
      SceneNode& child = *node.child(i);
      if (child.material()) MaterialId(child.material());
      Collect(child);
    }
  }

  // Images come before the textures that show them, and textures before the materials that use
  // them, because the reader resolves each number as soon as it reads it.
  void Tables() {
    out_.Put(static_cast<std::uint32_t>(bitmaps_.size()));
    for (MemoryBitmap* b : bitmaps_) {
      out_.Put(static_cast<std::int32_t>(b->Width()));
      out_.Put(static_cast<std::int32_t>(b->Height()));
      out_.Array(b->pixels(), static_cast<std::size_t>(b->Width()) * static_cast<std::size_t>(b->Height()) *
                                  sizeof(BMM_Color_64));
    }
    out_.Put(static_cast<std::uint32_t>(textures_.size()));
    for (Texture* t : textures_) WriteTexture(*t);
    out_.Put(static_cast<std::uint32_t>(materials_.size()));
    for (Material* m : materials_) WriteMaterial(*m);
  }

  // Writes a child completely, with its whole subtree, before its next sibling. The child count in
  // front of each level is all the reader needs to rebuild the nesting.
  void Nodes(SceneNode& node) {
    out_.Put(static_cast<std::uint32_t>(node.childCount()));
    for (int i = 0; i < node.childCount(); ++i) {
      SceneNode& child = *node.child(i);
      out_.String(child.name());
      for (int r = 0; r < 4; ++r) out_.Put(child.transform().GetRow(r));
      // at() relies on Collect() having numbered this material; -1 stands for a node without one.
      out_.Put(child.material() ? static_cast<std::int32_t>(materialIds_.at(child.material()))
                                : std::int32_t{-1});
      WriteObject(child.object());
      Nodes(child);
    }
  }

 private:
  // The id is the bitmap's position in bitmaps_. emplace leaves a known bitmap's entry alone, so
  // one used by three textures is written once and all three refer to the same id.
  std::int32_t BitmapId(MemoryBitmap* b) {
    if (!b) return -1;
    auto [it, added] = bitmapIds_.emplace(b, static_cast<int>(bitmaps_.size()));
    if (added) bitmaps_.push_back(b);
    return it->second;
  }
  std::int32_t TextureId(Texture* t) {
    if (!t) return -1;
    if (auto it = textureIds_.find(t); it != textureIds_.end()) return it->second;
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
    // For a multi-material with two new standard materials as slots in an empty table, the slots
    // become 0 and 1 and the multi-material 2. The ids returned here are dropped; WriteMaterial
    // looks them up again.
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
  // A null slot is never in the map, so it yields -1 and still takes its place in the list, which
  // keeps the later slots at their positions.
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
      // The flag tells a texture without a parameter block from one whose block holds no values.
      out_.Put(static_cast<std::uint8_t>(params != nullptr));
      if (params) {
        out_.Put(static_cast<std::uint64_t>(params->values().size()));
        // Written with Bytes, without an array tag, because the reader fetches these values with
        // Reader::Array, which expects none.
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
      // Null for a material of a class not handled above; its class ID is still written, with -1
      // for the diffuse texture.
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
    out_.Put(kPlain);
    out_.Put(static_cast<std::uint32_t>(object->SuperClassID()));
  }

  // The vertex and face counts are written once, and the reader derives the size of the selection
  // and of each channel's faces from them.
  void WriteMesh(Mesh& mesh) {
    const std::size_t verts = static_cast<std::size_t>(mesh.getNumVerts());
    const std::size_t faces = static_cast<std::size_t>(mesh.getNumFaces());
    out_.Put(static_cast<std::uint64_t>(verts));
    out_.Array(mesh.verts(), verts * sizeof(Point3));
    out_.Put(static_cast<std::uint64_t>(faces));
    out_.Array(mesh.faces(), faces * sizeof(Face));
    // Selection: one byte per eight vertices.
    std::vector<std::uint8_t> selection((verts + 7) / 8, 0);
    // Vertex 9 is bit 1 of byte 1. With 10 vertices there are two bytes, the top six bits of the
    // second staying 0.
    for (std::size_t v = 0; v < verts; ++v)
      if (mesh.vertSel()[static_cast<int>(v)]) selection[v / 8] |= static_cast<std::uint8_t>(1u << (v % 8));
    // Bytes and not Array: `selection` is gone when this method returns, so its address could not
    // be left for the reader.
    out_.Bytes(selection.data(), selection.size());
    std::uint32_t channels = 0;
    // Counts with the same test as the loop below, so the number written matches the channels that
    // follow.
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch) channels += mesh.mapSupport(ch) ? 1 : 0;
    out_.Put(channels);
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch) {
      if (!mesh.mapSupport(ch)) continue;
      const std::size_t mv = static_cast<std::size_t>(mesh.getNumMapVerts(ch));
      const TVFace* mf = mesh.mapFaces(ch);
      out_.Put(static_cast<std::int32_t>(ch));
      out_.Put(static_cast<std::uint8_t>(mf != nullptr));
      out_.Put(static_cast<std::uint64_t>(mv));
      out_.Array(mesh.mapVerts(ch), mv * sizeof(Point3));
      if (mf) out_.Array(mf, faces * sizeof(TVFace));
    }
  }

  Writer& out_;
  std::vector<MemoryBitmap*> bitmaps_;
  std::vector<Texture*> textures_;
  std::vector<Material*> materials_;
  std::map<MemoryBitmap*, int> bitmapIds_;
  std::map<Texture*, int> textureIds_;
  std::map<Material*, int> materialIds_;
  std::set<Material*> visiting_;
};

// Thrown when the content cannot be right: too few bytes, an unknown tag, a number out of range,
// or an array address that cannot be read.
struct Damaged {};
// Thrown when the system refuses or lacks process_vm_readv, so that the caller gets a different
// message from the one for bad content.
struct Unreadable {};

// A cursor over the bytes. It copies nothing up front and hands out pointers into the data, which
// must therefore stay in place until the last Fill.
class Reader {
 public:
  Reader(const void* data, std::size_t size, const ArraySource& arrays)
      : at_(static_cast<const char*>(data)),
        end_(at_ + size),
        arrays_(arrays),
        arrayBudget_(arrays.maxBytes) {}
  // Uses memcpy because fields are packed without padding: an 8-byte address right after a 1-byte
  // tag is usually not aligned for its type.
  template <typename T>
  T Get() {
    T value;
    std::memcpy(&value, Take(sizeof value), sizeof value);
    return value;
  }
  const char* Take(std::size_t size) {
    // Compares sizes before moving at_, so at_ never passes end_ and the subtraction never goes
    // negative.
    if (static_cast<std::size_t>(end_ - at_) < size) throw Damaged{};
    const char* p = at_;
    at_ += size;
    return p;
  }
  // A count of items of `itemSize` bytes each that must still fit in what is left.
  std::size_t Count(std::size_t itemSize) {
    const std::uint64_t n = Get<std::uint64_t>();
    // Divides rather than multiplies so that a huge count cannot overflow: with 20 bytes left and
    // items of 8, at most 2 are accepted.
    if (itemSize > 0 && n > static_cast<std::uint64_t>(end_ - at_) / itemSize) throw Damaged{};
    return static_cast<std::size_t>(n);
  }
  std::string String() {
    const std::size_t n = Count(1);
    return std::string(Take(n), n);
  }
  // The counterpart of Writer::Bytes, not of Writer::Array: it expects no tag. Tagged arrays are
  // read with LargeArray and Fill.
  template <typename T>
  void Array(T* out, std::size_t n) {
    if (n > 0) std::memcpy(static_cast<void*>(out), Take(n * sizeof(T)), n * sizeof(T));
  }

  // Where the next large array of n items of `itemSize` bytes is, checked against what may
  // be read from there before the caller allocates for it.
  struct Place {
    // Set when the array is in the stream; null sends Fill to `address` in the writing process.
    const char* bytes = nullptr;
    std::uint64_t address = 0;
    std::size_t size = 0;
  };
  // Reads the tag and the place but copies no items. Arrays in the stream are limited by the bytes
  // left, those in place by the budget.
  Place LargeArray(std::uint64_t n, std::size_t itemSize) {
    const auto tag = Get<std::uint8_t>();
    if (tag == kArrayBytes) {
      if (n > static_cast<std::uint64_t>(end_ - at_) / itemSize) throw Damaged{};
      Place p;
      p.size = static_cast<std::size_t>(n) * itemSize;
      p.bytes = Take(p.size);
      return p;
    }
    // Without a process to read from, as with a default ArraySource, an array left in place is
    // damage.
    if (tag != kArrayInPlace || arrays_.process <= 0) throw Damaged{};
    Place p;
    p.address = Get<std::uint64_t>();
    // The budget is shared by all arrays of the result and shrinks with each. With 1000 bytes left
    // and items of 12, 83 pass and take 996; a following array may then have none.
    if (n > arrayBudget_ / itemSize) throw Damaged{};
    p.size = static_cast<std::size_t>(n) * itemSize;
    arrayBudget_ -= p.size;
    return p;
  }
  // Changes no member, so several ArrayJobs threads can call it on one Reader at the same time.
  // `out` must have room for place.size bytes.
  void Fill(const Place& place, void* out) const {
    if (place.size == 0) return;
    if (place.bytes) {
      std::memcpy(out, place.bytes, place.size);
      return;
    }
    // A short read (an address range the writer does not have) is damage, as is a writer
    // that is gone; a refusal is this process not being allowed to read there.
    auto* to = static_cast<char*>(out);
    std::uint64_t from = place.address;
    // One call may copy less than asked, so each round continues after the bytes already there.
    for (std::size_t left = place.size; left > 0;) {
      iovec local{to, left};
      iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(from)), left};
      const ssize_t n = process_vm_readv(arrays_.process, &local, 1, &remote, 1, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EPERM || errno == ENOSYS)) throw Unreadable{};
      if (n <= 0) throw Damaged{};
      to += n;
      from += static_cast<std::uint64_t>(n);
      left -= static_cast<std::size_t>(n);
    }
  }

 private:
  const char* at_;
  const char* end_;
  ArraySource arrays_;
  std::uint64_t arrayBudget_;
};

// The large arrays of one mesh: each allocated once its place has been checked (all of them
// checked before any is allocated), then allocated and filled on several threads when they
// are large enough for that to pay (the page faults of a fresh array are most of its cost).
class ArrayJobs {
 public:
  // Reads from the stream now but sizes and fills `out` only in Run(). The job keeps a reference,
  // so `out` must neither move nor be destroyed until then.
  template <typename T>
  void Add(Reader& in, std::vector<T>& out, std::size_t n) {
    const Reader::Place place = in.LargeArray(n, sizeof(T));
    bytes_ += place.size;
    jobs_.push_back([&out, n, place](const Reader& from) {
      out.resize(n);
      from.Fill(place, out.data());
    });
  }
  // Failures as one thread filling the arrays in order would meet the first of them.
  void Run(const Reader& from) {
    constexpr std::size_t kParallelBytes = 1 << 20;
    // Under 1 MiB in total one thread does it all; above that there is at most one thread per
    // array, so 3 arrays with 16 workers allowed use 3.
    const std::size_t threads =
        bytes_ < kParallelBytes ? 1 : std::min(jobs_.size(), static_cast<std::size_t>(WorkerThreadCount()));
    if (threads <= 1) {
      for (auto& job : jobs_) job(from);
      return;
    }
    // Each job's failure kept in its place (the pool would keep only the first in time).
    std::vector<std::exception_ptr> errors(jobs_.size());
    ImportWorkers(static_cast<int>(threads)).Run(jobs_.size(), [&](std::size_t i) {
      try {
        jobs_[i](from);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    });
    // Goes by the order of Add, not of time: if job 2 fails first and job 0 later, job 0's error
    // is the one thrown.
    for (std::exception_ptr& e : errors)
      if (e) std::rethrow_exception(e);
  }

 private:
  std::vector<std::function<void(const Reader&)>> jobs_;
  std::size_t bytes_ = 0;
};

class SceneReader {
 public:
  explicit SceneReader(Reader& in) : in_(in) {}

  void Tables() {
    // The table counts are not checked themselves; each entry takes bytes from the stream, so a
    // count that is too high runs out in Take and throws Damaged.
    const std::uint32_t bitmaps = in_.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < bitmaps; ++i) {
      const std::int32_t w = in_.Get<std::int32_t>(), h = in_.Get<std::int32_t>();
      // Bounds both sides before they are multiplied: 65535 x 65535 is 4,294,836,225, which fits a
      // 64-bit size.
      if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) throw Damaged{};
      const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
      // Comes before Create so that a false size is refused before memory is taken for it.
      const Reader::Place pixels = in_.LargeArray(n, sizeof(BMM_Color_64));
      // shared_ptr runs a custom deleter even for a null pointer, hence the test inside it when
      // Create returns null.
      std::shared_ptr<MemoryBitmap> b(MemoryBitmap::Create(w, h), [](MemoryBitmap* m) {
        if (m) m->DeleteThis();
      });
      if (!b) throw std::bad_alloc();
      in_.Fill(pixels, b->pixels());
      bitmaps_.push_back(std::move(b));
    }
    const std::uint32_t textures = in_.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < textures; ++i) textures_.push_back(ReadTexture());
    const std::uint32_t materials = in_.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < materials; ++i) materials_.push_back(ReadMaterial());
  }

  void Nodes(SceneNode& parent, int depth) {
    if (depth > kMaxDepth) throw Damaged{};
    const std::uint32_t children = in_.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < children; ++i) {
      // The node joins the tree before its contents are read, so a later failure leaves it there
      // half filled until ReadLoadResult detaches it.
      SceneNode* node = parent.AddChild(in_.String());
      Matrix3 tm;
      for (int r = 0; r < 4; ++r) tm.SetRow(r, in_.Get<Point3>());
      node->SetTransform(tm);
      const std::int32_t material = in_.Get<std::int32_t>();
      if (material >= 0) node->SetMaterial(Ref(materials_, material));
      ReadObject(*node);
      Nodes(*node, depth + 1);
    }
  }

 private:
  template <typename T>
  static std::shared_ptr<T> Ref(const std::vector<std::shared_ptr<T>>& table, std::int32_t id) {
    // A table grows as its entries are read, so a material can name only earlier ones: while
    // material 2 is read the table holds 2, and slot number 2 or above is damage. Returning the
    // table's own pointer keeps shared parts shared.
    if (id < 0) return nullptr;
    if (static_cast<std::size_t>(id) >= table.size()) throw Damaged{};
    return table[static_cast<std::size_t>(id)];
  }

  std::shared_ptr<Texture> ReadTexture() {
    const auto kind = in_.Get<std::uint8_t>();
    if (kind == kOtherTexture) return std::make_shared<OtherTexture>(in_.Get<Class_ID>());
    if (kind != kBitmapTexture) throw Damaged{};
    auto t = std::make_shared<BitmapTexture>();
    t->SetUVWSource(in_.Get<std::int32_t>());
    t->SetMapChannel(in_.Get<std::int32_t>());
    t->imagePath = in_.String();
    t->imageProblem = in_.String();
    const std::int32_t bitmap = in_.Get<std::int32_t>();
    if (bitmap >= 0) {
      std::shared_ptr<MemoryBitmap> b = Ref(bitmaps_, bitmap);
      t->SetSharedBitmap(b);
    }
    if (in_.Get<std::uint8_t>()) {
      const std::size_t n = in_.Count(sizeof(float));
      std::vector<float> values(n);
      in_.Array(values.data(), n);
      // Relies on a new BitmapTexture having a parameter block; the other branch takes it away
      // when the writer had none.
      t->paramBlock()->values() = std::move(values);
    } else {
      t->RemoveParamBlock();
    }
    return t;
  }

  std::shared_ptr<Material> ReadMaterial() {
    // Kind and name come first and undefinedIn last for all three kinds; only the fields between
    // them differ.
    const auto kind = in_.Get<std::uint8_t>();
    std::string name = in_.String();
    std::shared_ptr<Material> m;
    if (kind == kMulti) {
      auto multi = std::make_shared<MultiMaterial>();
      multi->projection = in_.Get<std::uint8_t>() != 0;
      const std::size_t slots = in_.Count(sizeof(std::int32_t));
      for (std::size_t i = 0; i < slots; ++i)
        multi->slots.push_back(Ref(materials_, in_.Get<std::int32_t>()));
      m = multi;
    } else if (kind == kStandard) {
      auto s = std::make_shared<StdMaterial>();
      s->diffuse = Ref(textures_, in_.Get<std::int32_t>());
      m = s;
    } else if (kind == kOtherMaterial) {
      auto o = std::make_shared<OtherMaterial>(in_.Get<Class_ID>());
      o->diffuse = Ref(textures_, in_.Get<std::int32_t>());
      m = o;
    } else {
      throw Damaged{};
    }
    m->name = std::move(name);
    m->undefinedIn = in_.String();
    return m;
  }

  void ReadObject(SceneNode& node) {
    const auto kind = in_.Get<std::uint8_t>();
    if (kind == kNoObject) return;
    if (kind == kPlain) {
      node.SetObject(std::make_shared<PlainObject>(static_cast<SClass_ID>(in_.Get<std::uint32_t>())));
      return;
    }
    if (kind != kGeometric) throw Damaged{};
    const bool renderable = in_.Get<std::uint8_t>() != 0;
    std::string uvProblem = in_.String();
    // Every array's place first, then the arrays filled together.
    ArrayJobs jobs;
    const std::size_t verts = MeshCount();
    std::vector<Point3> vertArray;
    jobs.Add(in_, vertArray, verts);
    const std::size_t faces = MeshCount();
    std::vector<Face> faceArray;
    jobs.Add(in_, faceArray, faces);
    // Only a pointer into the stream; the bits are applied after the arrays are filled, since the
    // mesh does not exist yet.
    const char* selection = in_.Take((verts + 7) / 8);
    const std::uint32_t channels = in_.Get<std::uint32_t>();
    if (channels > MAX_MESHMAPS) throw Damaged{};
    struct Channel {
      std::int32_t ch = 0;
      bool withFaces = false;
      std::vector<Point3> verts;
      std::vector<TVFace> faces;
    };
    // Sized once and not grown afterwards, because the jobs hold references to the vectors inside
    // its elements.
    std::vector<Channel> maps(channels);
    for (Channel& map : maps) {
      map.ch = in_.Get<std::int32_t>();
      if (map.ch < 0 || map.ch >= MAX_MESHMAPS) throw Damaged{};
      map.withFaces = in_.Get<std::uint8_t>() != 0;
      // MeshCount() is evaluated as an argument, so the count is taken from the stream before Add
      // reads the array's tag.
      jobs.Add(in_, map.verts, MeshCount());
      if (map.withFaces) jobs.Add(in_, map.faces, faces);
    }
    jobs.Run(in_);
    Mesh mesh;
    mesh.setVerts(std::move(vertArray));
    mesh.setFaces(std::move(faceArray));
    for (std::size_t v = 0; v < verts; ++v)
      if (static_cast<std::uint8_t>(selection[v / 8]) & (1u << (v % 8)))
        mesh.vertSel().Set(static_cast<int>(v));
    // withFaces goes along so that a channel without its own faces is told apart from one whose
    // face list is empty.
    for (Channel& map : maps)
      if (!mesh.setMapChannel(map.ch, std::move(map.verts), std::move(map.faces), map.withFaces))
        throw Damaged{};
    auto object = std::make_shared<GeomObject>(std::move(mesh));
    object->SetRenderable(renderable);
    object->uvProblem = std::move(uvProblem);
    node.SetObject(std::move(object));
  }

  // The limit is the largest int, as the mesh is indexed with int. The count is not compared with
  // the bytes left, since the array may lie in the writer's memory; LargeArray checks that.
  std::size_t MeshCount() {
    const std::uint64_t n = in_.Get<std::uint64_t>();
    if (n > 0x7FFFFFFF) throw Damaged{};
    return static_cast<std::size_t>(n);
  }

  Reader& in_;
  std::vector<std::shared_ptr<MemoryBitmap>> bitmaps_;
  std::vector<std::shared_ptr<Texture>> textures_;
  std::vector<std::shared_ptr<Material>> materials_;
};

}  // namespace

// Writes the report and whatever scene there is even when `ok` is false, so the reader goes
// through the same fields for a failed load.
bool WriteLoadResult(int fd, bool ok, const std::string& error, const ImportReport& report, SceneNode& root,
                     bool leaveArraysInPlace) {
  Writer out(fd, leaveArraysInPlace);
  out.Put(kMagic);
  out.Put(static_cast<std::uint8_t>(ok));
  out.String(error);
  out.Put(static_cast<std::uint64_t>(report.warnings.size()));
  for (const std::string& w : report.warnings) out.String(w);
  out.Put(static_cast<std::int64_t>(report.nodes));
  out.Put(static_cast<std::int64_t>(report.geometricNodes));
  out.Put(static_cast<std::int64_t>(report.faces));
  out.Put(static_cast<std::int64_t>(report.skippedPrimitives));
  out.Put(static_cast<std::int64_t>(report.textures));
  out.Put(static_cast<std::int64_t>(report.missingImages));
  // Collect, Tables, Nodes in this order: the numbers must exist before they are written, and the
  // tables must precede the nodes that use them.
  SceneWriter scene(out);
  scene.Collect(root);
  scene.Tables();
  scene.Nodes(root);
  out.Put(kEnd);
  return out.Finish();
}

bool ReadLoadResult(const void* data, std::size_t size, SceneNode& root, ImportReport* report, bool* ok,
                    std::string* error, std::string* problem, const ArraySource& arrays) {
  // Taken before reading so that a failure can detach just the new children from the end of the
  // list, leaving those that were there.
  const int before = root.childCount();
  try {
    Reader in(data, size, arrays);
    if (in.Get<std::uint64_t>() != kMagic) throw Damaged{};
    const bool loaded = in.Get<std::uint8_t>() != 0;
    std::string message = in.String();
    ImportReport r;
    const std::size_t warnings = in.Count(sizeof(std::uint64_t));
    for (std::size_t i = 0; i < warnings; ++i) r.warnings.push_back(in.String());
    r.nodes = static_cast<int>(in.Get<std::int64_t>());
    r.geometricNodes = static_cast<int>(in.Get<std::int64_t>());
    r.faces = in.Get<std::int64_t>();
    r.skippedPrimitives = in.Get<std::int64_t>();
    r.textures = static_cast<int>(in.Get<std::int64_t>());
    r.missingImages = static_cast<int>(in.Get<std::int64_t>());
    SceneReader scene(in);
    scene.Tables();
    scene.Nodes(root, 0);
    // A missing end word means that the two sides disagreed about some field before it, even if
    // every single read succeeded.
    if (in.Get<std::uint64_t>() != kEnd) throw Damaged{};
    // The outputs are touched only now, after the whole result has been read, so a damaged one
    // adds no warnings or counts. The counts are added to what *report already holds, not put in
    // its place.
    if (report) {
      for (std::string& w : r.warnings) report->Warn(std::move(w));
      report->nodes += r.nodes;
      report->geometricNodes += r.geometricNodes;
      report->faces += r.faces;
      report->skippedPrimitives += r.skippedPrimitives;
      report->textures += r.textures;
      report->missingImages += r.missingImages;
    }
    if (ok) *ok = loaded;
    if (error) *error = std::move(message);
    return true;
  } catch (const Damaged&) {
    if (problem) *problem = "the import process handed back a damaged result";
  } catch (const Unreadable&) {
    if (problem) *problem = "cannot read the scene from the import process";
  } catch (const std::bad_alloc&) {
    if (problem) *problem = "not enough memory for the scene";
  }
  while (root.childCount() > before) root.Detach(root.child(root.childCount() - 1));
  return false;
}

}  // namespace standalone
