// Reading the load result the import child wrote (scene_transfer_write.cpp has the layout):
// every count is checked against the bytes left (or, for an array left in the writer's
// memory, against what the reader allows from there) before anything is allocated, and a
// damaged result leaves the scene as it was.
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

#include "host/thread_count.h"
#include "standalone/import/import_workers.h"

namespace standalone {
namespace {

using namespace scene_transfer;

// Rebuilds a scene under the caller's root from one contiguous byte buffer. A cursor hands out
// bytes strictly in sequence, so each read has to match the writer's order and widths. Bitmaps,
// textures and materials are read into tables first, and the nodes that follow refer to materials
// by index. A mesh's large arrays are located while the cursor moves and filled afterwards,
// perhaps on several threads. Failures travel as exceptions to ReadLoadResult, which turns them
// into a problem text and detaches the children added so far; the report and outcome are handed
// over only after the end word has matched.
struct Damaged {};
// Thrown only by Fill, when process_vm_readv fails with EPERM or ENOSYS. It is kept apart from
// Damaged so that the caller gets a different problem text.
struct Unreadable {};

class Reader {
 public:
  Reader(const void* data, std::size_t size, const ArraySource& arrays)
      : at_(static_cast<const char*>(data)),
        end_(at_ + size),
        arrays_(arrays),
        arrayBudget_(arrays.maxBytes) {}
  // Copies through memcpy because a value sits at whatever offset the strings before it leave,
  // which need not be aligned for T. T has to be a type that can be copied as raw bytes.
  template <typename T>
  T Get() {
    T value;
    std::memcpy(&value, Take(sizeof value), sizeof value);
    return value;
  }
  // Compares with the bytes left instead of advancing first, so a huge size cannot push the
  // pointer past the end. The result points into the caller's buffer and is good only while that
  // buffer lives.
  const char* Take(std::size_t size) {
    if (static_cast<std::size_t>(end_ - at_) < size) throw Damaged{};
    const char* p = at_;
    at_ += size;
    return p;
  }
  // A count of items of `itemSize` bytes each that must still fit in what is left.
  std::size_t Count(std::size_t itemSize) {
    const std::uint64_t n = Get<std::uint64_t>();
    // Divides instead of multiplying, so a huge n cannot wrap around: with 80 bytes left and
    // 8-byte items, 10 passes and 11 throws.
    if (itemSize > 0 && n > static_cast<std::uint64_t>(end_ - at_) / itemSize) throw Damaged{};
    return static_cast<std::size_t>(n);
  }
  std::string String() {
    const std::size_t n = Count(1);
    return std::string(Take(n), n);
  }
  // The caller sizes `out` for n items and gets n from Count, which keeps n * sizeof(T) from
  // overflowing.
  template <typename T>
  void Array(T* out, std::size_t n) {
    if (n > 0) std::memcpy(static_cast<void*>(out), Take(n * sizeof(T)), n * sizeof(T));
  }

  // Where the next large array of n items of `itemSize` bytes is, checked against what may
  // be read from there before the caller allocates for it.
  struct Place {
    // Set when the array lies in the buffer itself; null sends Fill to `address` in the writing
    // process.
    const char* bytes = nullptr;
    std::uint64_t address = 0;
    std::size_t size = 0;
  };
  Place LargeArray(std::uint64_t n, std::size_t itemSize) {
    const auto tag = Get<std::uint8_t>();
    if (tag == kArrayBytes) {
      if (n > static_cast<std::uint64_t>(end_ - at_) / itemSize) throw Damaged{};
      Place p;
      p.size = static_cast<std::size_t>(n) * itemSize;
      p.bytes = Take(p.size);
      return p;
    }
    // An in-place tag is also damage when the caller named no process to read from.
    if (tag != kArrayInPlace || arrays_.process <= 0) throw Damaged{};
    Place p;
    p.address = Get<std::uint64_t>();
    // One budget covers all the in-place arrays of a result and is not given back. With 1000 bytes
    // allowed, 50 items of 12 bytes take 600, and the next such array may hold at most 33 items
    // (400 / 12).
    if (n > arrayBudget_ / itemSize) throw Damaged{};
    p.size = static_cast<std::size_t>(n) * itemSize;
    arrayBudget_ -= p.size;
    return p;
  }
  // Leaves the cursor and the budget alone, so several threads can fill different places through
  // one Reader. `out` must have room for place.size bytes.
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
    // One call may copy less than was asked, so the loop moves on by n and asks for the rest. A
    // range that is only partly readable then ends in a failing call.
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
  // The job keeps a reference to `out`, so that vector must neither move nor die before Run. The
  // place is taken now because the cursor has to pass the array before the next field can be read.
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
    // Below 1 MiB in total one thread does it all; above that there is at most one thread per
    // array. Three arrays with 64 threads allowed use 3.
    const std::size_t threads =
        bytes_ < kParallelBytes ? 1 : std::min(jobs_.size(), static_cast<std::size_t>(PassThreadCount()));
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
    // Looking through the errors in queue order makes the outcome independent of timing: if job 0
    // ran out of memory and job 2 met damage, bad_alloc is rethrown whichever finished first.
    for (std::exception_ptr& e : errors)
      if (e) std::rethrow_exception(e);
  }

 private:
  std::vector<std::function<void(const Reader&)>> jobs_;
  std::size_t bytes_ = 0;
};

// Tables must run before Nodes on the same Reader. The tables hold shared pointers, so objects
// used by the scene outlive this reader and stay shared between their users.
class SceneReader {
 public:
  explicit SceneReader(Reader& in) : in_(in) {}

  void Tables() {
    // The table counts are not checked up front. Each entry takes bytes from the buffer, so a
    // count that is too large ends in Damaged once they run out.
    const std::uint32_t bitmaps = in_.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < bitmaps; ++i) {
      const std::int32_t w = in_.Get<std::int32_t>(), h = in_.Get<std::int32_t>();
      // The limit keeps w * h below 2^32, so the product cannot overflow a 64-bit size.
      if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) throw Damaged{};
      const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
      // The pixels are located before the bitmap is created, so dimensions the result cannot back
      // are refused without allocating for them.
      const Reader::Place pixels = in_.LargeArray(n, sizeof(BMM_Color_64));
      // A shared_ptr built from a null pointer and a deleter still calls the deleter, hence the
      // null test inside it for when Create fails.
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
    // The table grows as it is read and Ref checks against its present size, so a slot can name
    // only materials read before it.
    for (std::uint32_t i = 0; i < materials; ++i) materials_.push_back(ReadMaterial());
  }

  // Children are attached to the live tree as they are read, so a throw leaves a partial subtree
  // for ReadLoadResult to remove. The root's list is depth 0 and a node at level d reads its own
  // list at depth d, so 10000 nested levels pass and 10001 are damage.
  void Nodes(SceneNode& parent, int depth) {
    if (depth > kMaxDepth) throw Damaged{};
    const std::uint32_t children = in_.Get<std::uint32_t>();
    for (std::uint32_t i = 0; i < children; ++i) {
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
  // Negative means none and gives null. With a table of three, 2 is the last valid index and 3 is
  // damage.
  template <typename T>
  static std::shared_ptr<T> Ref(const std::vector<std::shared_ptr<T>>& table, std::int32_t id) {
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
    // A new BitmapTexture already carries a parameter block. It is filled here, or removed when
    // the writer had none, so that absence survives the transfer as well.
    if (in_.Get<std::uint8_t>()) {
      const std::size_t n = in_.Count(sizeof(float));
      std::vector<float> values(n);
      in_.Array(values.data(), n);
      t->paramBlock()->values() = std::move(values);
    } else {
      t->RemoveParamBlock();
    }
    return t;
  }

  // The name comes before the part that depends on the kind and undefinedIn after it, so both are
  // set once the object exists. The order has to stay in step with WriteMaterial.
  std::shared_ptr<Material> ReadMaterial() {
    const auto kind = in_.Get<std::uint8_t>();
    std::string name = in_.String();
    std::shared_ptr<Material> m;
    if (kind == kMulti) {
      auto multi = std::make_shared<MultiMaterial>();
      multi->projection = in_.Get<std::uint8_t>() != 0;
      // A slot takes four bytes, which bounds the count before the loop. Empty slots come back as
      // null entries, so the later ones keep their positions.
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

  // The mesh is put together from local arrays and given to the node last, so a failure on the way
  // never leaves the node with a half-filled object.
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
    // Stays a pointer into the buffer until the mesh exists. The byte count is rounded up: 9
    // vertices take 2 bytes.
    const char* selection = in_.Take((verts + 7) / 8);
    const std::uint32_t channels = in_.Get<std::uint32_t>();
    if (channels > MAX_MESHMAPS) throw Damaged{};
    struct Channel {
      std::int32_t ch = 0;
      bool withFaces = false;
      std::vector<Point3> verts;
      std::vector<TVFace> faces;
    };
    // Sized once and never grown, because the queued jobs hold references to the vectors inside
    // its elements.
    std::vector<Channel> maps(channels);
    for (Channel& map : maps) {
      map.ch = in_.Get<std::int32_t>();
      if (map.ch < 0 || map.ch >= MAX_MESHMAPS) throw Damaged{};
      map.withFaces = in_.Get<std::uint8_t>() != 0;
      jobs.Add(in_, map.verts, MeshCount());
      // Map faces have no count of their own: a channel has as many as the mesh has faces, or none
      // at all.
      if (map.withFaces) jobs.Add(in_, map.faces, faces);
    }
    jobs.Run(in_);
    Mesh mesh;
    mesh.setVerts(std::move(vertArray));
    mesh.setFaces(std::move(faceArray));
    // Low bit first, as the writer packs them: vertex 10 is bit 2 of byte 1.
    for (std::size_t v = 0; v < verts; ++v)
      if (static_cast<std::uint8_t>(selection[v / 8]) & (1u << (v % 8)))
        mesh.vertSel().Set(static_cast<int>(v));
    for (Channel& map : maps)
      if (!mesh.setMapChannel(map.ch, std::move(map.verts), std::move(map.faces), map.withFaces))
        throw Damaged{};
    auto object = std::make_shared<GeomObject>(std::move(mesh));
    object->SetRenderable(renderable);
    object->uvProblem = std::move(uvProblem);
    node.SetObject(std::move(object));
  }

  // Vertex indices are later cast to int, so a count must fit in one. This bounds the number only;
  // LargeArray still checks it against the bytes or the budget.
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

// The return value says whether the result could be read, while *ok carries the import's own
// outcome: a failed import that arrives intact returns true with *ok false and its message in
// *error. The output pointers may be null, and when damage, refusal or lack of memory makes it
// return false, only *problem is written.
bool ReadLoadResult(const void* data, std::size_t size, SceneNode& root, ImportReport* report, bool* ok,
                    std::string* error, std::string* problem, const ArraySource& arrays) {
  // New children go after the existing ones, so detaching from the last one back to this count
  // undoes a partial read and keeps what was there before.
  const int before = root.childCount();
  try {
    Reader in(data, size, arrays);
    if (in.Get<std::uint64_t>() != kMagic) throw Damaged{};
    const bool loaded = in.Get<std::uint8_t>() != 0;
    std::string message = in.String();
    ImportReport r;
    // Each warning starts with its eight-byte length, the least it can take up.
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
    if (in.Get<std::uint64_t>() != kEnd) throw Damaged{};
    // The counts are added, not assigned, so a report that already holds numbers keeps them.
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
