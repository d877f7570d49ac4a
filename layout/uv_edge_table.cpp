// The table of distinct UV edges of one map channel. Every pair of different map vertices
// that are adjacent corners of a map face is stored once, in the slot of its lower vertex,
// with the first non-zero visibility bit met for it and the faces that use it in the order
// met. The lists of a slot keep their first-met order, which the wireframe draws in.
// Here: the face lists, the table's storage, the plain build and single edges; the build on
// several threads is in uv_edge_table_parallel.cpp.
#include "layout/uv_edge_table.h"

#include <algorithm>
#include <new>
#include <utility>

// Face lists.

UVEdgeFaces::UVEdgeFaces(const UVEdgeFaces& other) : size_(other.size_) {
  if (other.size_ > kInline) {
    heap_ = new int[static_cast<std::size_t>(other.size_)];
    capacity_ = other.size_;
  }
  std::copy(other.begin(), other.end(), data());
}

UVEdgeFaces::UVEdgeFaces(UVEdgeFaces&& other) noexcept { TakeFrom(other); }

UVEdgeFaces& UVEdgeFaces::operator=(const UVEdgeFaces& other) {
  if (this != &other) {
    UVEdgeFaces copy(other);
    Release();
    TakeFrom(copy);
  }
  return *this;
}

UVEdgeFaces& UVEdgeFaces::operator=(UVEdgeFaces&& other) noexcept {
  if (this != &other) {
    Release();
    TakeFrom(other);
  }
  return *this;
}

UVEdgeFaces::~UVEdgeFaces() { Release(); }

void UVEdgeFaces::TakeFrom(UVEdgeFaces& other) noexcept {
  size_ = other.size_;
  capacity_ = other.capacity_;
  if (other.OnHeap()) {
    heap_ = other.heap_;
  } else {
    inline_[0] = other.inline_[0];
    inline_[1] = other.inline_[1];
  }
  other.size_ = 0;
  other.capacity_ = kInline;
  other.inline_[0] = other.inline_[1] = 0;
}

void UVEdgeFaces::Release() noexcept {
  if (OnHeap()) delete[] heap_;
  size_ = 0;
  capacity_ = kInline;
  inline_[0] = inline_[1] = 0;
}

bool UVEdgeFaces::Contains(int face) const { return std::find(begin(), end(), face) != end(); }

bool UVEdgeFaces::AppendGrowing(int face) {
  const int grown = capacity_ * 2;
  int* storage = new (std::nothrow) int[static_cast<std::size_t>(grown)];
  if (!storage) return false;
  std::copy(begin(), end(), storage);
  if (OnHeap()) delete[] heap_;
  heap_ = storage;
  capacity_ = grown;
  data()[size_++] = face;
  return true;
}

// The table's storage.

UVEdgeTable::UVEdgeTable(const UVEdgeTable& other) {
  if (other.count_ == 0 || !Reset(other.count_)) return;
  std::copy(other.slots_, other.slots_ + other.count_, slots_);
  try {
    if (!Grow(other.edgeSize_)) throw std::bad_alloc();
    for (; edgeSize_ < other.edgeSize_; ++edgeSize_) new (&edges_[edgeSize_]) UVEdge(other.edges_[edgeSize_]);
    spilled_ = other.spilled_;
  } catch (const std::bad_alloc&) {
    spilled_ = true;
    Clear();
  }
}

UVEdgeTable::UVEdgeTable(UVEdgeTable&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      edges_(std::exchange(other.edges_, nullptr)),
      edgeSize_(std::exchange(other.edgeSize_, 0)),
      edgeCapacity_(std::exchange(other.edgeCapacity_, 0)),
      spilled_(std::exchange(other.spilled_, false)) {}

UVEdgeTable& UVEdgeTable::operator=(const UVEdgeTable& other) {
  if (this != &other) *this = UVEdgeTable(other);
  return *this;
}

UVEdgeTable& UVEdgeTable::operator=(UVEdgeTable&& other) noexcept {
  if (this != &other) {
    Clear();
    slots_ = std::exchange(other.slots_, nullptr);
    count_ = std::exchange(other.count_, 0);
    edges_ = std::exchange(other.edges_, nullptr);
    edgeSize_ = std::exchange(other.edgeSize_, 0);
    edgeCapacity_ = std::exchange(other.edgeCapacity_, 0);
    spilled_ = std::exchange(other.spilled_, false);
  }
  return *this;
}

UVEdgeTable::~UVEdgeTable() { Clear(); }

void UVEdgeTable::Clear() {
  // Edges whose faces all fit inline own nothing: a table without a spilled list is let go
  // without a call for each of its million edges.
  if (spilled_)
    for (std::size_t i = 0; i < edgeSize_; ++i) edges_[i].~UVEdge();
  ::operator delete(edges_);
  delete[] slots_;
  slots_ = nullptr;
  count_ = 0;
  edges_ = nullptr;
  edgeSize_ = edgeCapacity_ = 0;
  spilled_ = false;
}

bool UVEdgeTable::Reset(int n) {
  Clear();
  if (n <= 0) return true;
  slots_ = new (std::nothrow) Slot[static_cast<std::size_t>(n)];
  if (!slots_) return false;
  count_ = n;
  return true;
}

bool UVEdgeTable::Grow(std::size_t more) {
  if (edgeCapacity_ - edgeSize_ >= more) return true;
  if (more > SIZE_MAX / sizeof(UVEdge) / 2 - edgeSize_) return false;
  const std::size_t capacity = std::max(edgeSize_ + more, edgeCapacity_ * 2);
  auto* storage = static_cast<UVEdge*>(::operator new(capacity * sizeof(UVEdge), std::nothrow));
  if (!storage) return false;
  for (std::size_t i = 0; i < edgeSize_; ++i) {
    new (&storage[i]) UVEdge(std::move(edges_[i]));
    edges_[i].~UVEdge();
  }
  ::operator delete(edges_);
  edges_ = storage;
  edgeCapacity_ = capacity;
  return true;
}

// The plain build and single edges.

void UVEdgeTable::BuildFromMeshOneByOne(const Mesh& mesh, int channel) {
  if (!mesh.mapSupport(channel)) return;  // the earlier table stays, channels 0 to 99 only

  const int n = mesh.getNumMapVerts(channel);
  if (!Reset(n)) return;
  std::fill(slots_, slots_ + count_, Slot{0, 0, 0});

  const TVFace* tv = mesh.mapFaces(channel);
  if (!tv) return;  // map vertices without map faces: n empty slots

  const Face* faces = mesh.faces();
  const int faceCount = mesh.getNumFaces();
  const DWORD vertexCount = static_cast<DWORD>(n);
  for (int f = 0; f < faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      const DWORD a = tv[f].t[k];
      const DWORD b = tv[f].t[(k + 1) % 3];
      if (a == b) continue;
      // Map faces come from model files. An index past the channel's map vertices names no
      // vertex: it has no slot to hold the edge, and the wireframe would read its position
      // out of range. Such a side is skipped.
      if (a >= vertexCount || b >= vertexCount) continue;
      const int visBit = static_cast<int>(faces[f].getEdgeVis(k));
      if (!Add(static_cast<int>(std::min(a, b)), static_cast<int>(std::max(a, b)), f, visBit)) {
        Clear();  // out of memory: an empty table rather than a partial one
        return;
      }
    }
  }
}

void UVEdgeTable::AddEdge(int lower, int higher, int face, int visBit) {
  Add(lower, higher, face, visBit);
}

bool UVEdgeTable::Add(int lower, int higher, int face, int visBit) {
  if (lower < 0 || lower >= Count() || higher <= lower) return true;  // not an edge of this table
  Slot& slot = slots_[lower];
  for (unsigned k = 0; k < slot.count; ++k) {
    UVEdge& e = edges_[slot.begin + k];
    if (e.otherVert != higher) continue;
    if (e.faces.Contains(face)) return true;  // met again by the same face: nothing changes
    spilled_ = true;  // the list may leave its inline pair
    if (!e.faces.Append(face)) return false;
    if (e.visible == 0 && visBit != 0) e.visible = visBit;
    return true;
  }
  if (slot.count == slot.capacity) {
    // A full list moves to the end of the storage with room to grow. A map vertex is the
    // lower end of about three edges in a triangulated layout: room for them at once.
    const unsigned capacity = slot.capacity ? slot.capacity * 2 : 3;
    if (!Grow(capacity)) return false;
    const std::size_t begin = edgeSize_;
    for (unsigned k = 0; k < capacity; ++k) new (&edges_[edgeSize_++]) UVEdge();
    for (unsigned k = 0; k < slot.count; ++k) edges_[begin + k] = std::move(edges_[slot.begin + k]);
    slot.begin = begin;
    slot.capacity = capacity;
  }
  UVEdge& edge = edges_[slot.begin + slot.count++];
  edge.visible = visBit;
  edge.otherVert = higher;
  edge.faces.Append(face);  // inline: cannot fail
  return true;
}
