// The table of distinct UV edges of one map channel. Every pair of different map vertices
// that are adjacent corners of a map face is stored once, in the slot of its lower vertex,
// with the first non-zero visibility bit met for it and the faces that use it in the order
// met. The lists of a slot keep their first-met order, which the wireframe draws in.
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

bool UVEdgeFaces::Append(int face) {
  if (size_ == capacity_) {
    const int grown = capacity_ * 2;
    int* storage = new (std::nothrow) int[static_cast<std::size_t>(grown)];
    if (!storage) return false;
    std::copy(begin(), end(), storage);
    if (OnHeap()) delete[] heap_;
    heap_ = storage;
    capacity_ = grown;
  }
  data()[size_++] = face;
  return true;
}

// The table.

void UVEdgeTable::BuildFromMesh(const Mesh& mesh, int channel) {
  if (!mesh.mapSupport(channel)) return;  // the earlier table stays, channels 0 to 99 only

  const int n = mesh.getNumMapVerts(channel);
  Clear();
  try {
    slots_.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    Clear();
    return;
  }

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
  std::vector<UVEdge>& list = slots_[static_cast<std::size_t>(lower)];
  for (UVEdge& e : list) {
    if (e.otherVert != higher) continue;
    if (e.faces.Contains(face)) return true;  // met again by the same face: nothing changes
    if (!e.faces.Append(face)) return false;
    if (e.visible == 0 && visBit != 0) e.visible = visBit;
    return true;
  }
  try {
    UVEdge edge;
    edge.visible = visBit;
    edge.otherVert = higher;
    edge.faces.Append(face);  // inline: cannot fail
    // A map vertex is the lower end of about three edges in a triangulated layout: room
    // for them at once saves the list from growing 1, 2, 4.
    if (list.empty()) list.reserve(3);
    list.push_back(std::move(edge));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void UVEdgeTable::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
}

int UVEdgeTable::Count() const { return static_cast<int>(slots_.size()); }

bool UVEdgeTable::HasList(int i) const {
  return i >= 0 && i < Count() && !slots_[static_cast<std::size_t>(i)].empty();
}

const std::vector<UVEdge>& UVEdgeTable::Edges(int i) const {
  static const std::vector<UVEdge> none;
  return i >= 0 && i < Count() ? slots_[static_cast<std::size_t>(i)] : none;
}
