// The distinct UV edges of one map channel: for each map vertex i, the edges whose
// lower-numbered vertex is i, each with its visibility and the faces that use it.
#pragma once

#include <cstddef>

#include "host/mesh.h"

// The faces that use one edge, in the order met, without repetition. Almost every edge has
// one or two faces, so those are held inline; more spill into storage of their own.
class UVEdgeFaces {
 public:
  UVEdgeFaces() = default;
  UVEdgeFaces(const UVEdgeFaces& other);
  UVEdgeFaces(UVEdgeFaces&& other) noexcept;
  UVEdgeFaces& operator=(const UVEdgeFaces& other);
  UVEdgeFaces& operator=(UVEdgeFaces&& other) noexcept;
  ~UVEdgeFaces();

  std::size_t size() const { return static_cast<std::size_t>(size_); }
  bool empty() const { return size_ == 0; }
  const int& operator[](std::size_t i) const { return data()[i]; }
  const int* begin() const { return data(); }
  const int* end() const { return data() + size_; }

  bool Contains(int face) const;
  // Appends face; answers false, leaving the list as it was, when memory runs out.
  bool Append(int face) {
    if (size_ == capacity_) return AppendGrowing(face);
    data()[size_++] = face;
    return true;
  }

 private:
  static constexpr int kInline = 2;
  bool OnHeap() const { return capacity_ > kInline; }
  const int* data() const { return OnHeap() ? heap_ : inline_; }
  int* data() { return OnHeap() ? heap_ : inline_; }
  void TakeFrom(UVEdgeFaces& other) noexcept;  // other is left empty
  void Release() noexcept;                     // back to empty inline storage
  bool AppendGrowing(int face);                // Append into twice the room

  int size_ = 0;
  int capacity_ = kInline;  // kInline: inline_ holds the faces; more: heap_ does
  union {
    int inline_[kInline] = {0, 0};
    int* heap_;
  };
};

struct UVEdge {
  int visible = 0;    // 0, or the first non-zero visibility bit (1, 2 or 4) met for the edge
  int otherVert = 0;  // the higher-numbered map vertex
  UVEdgeFaces faces;  // faces that use the edge, in the order met, without repetition
};

// The edges of one slot: a view into the table, valid until the table next changes.
class UVEdgeList {
 public:
  UVEdgeList() = default;
  UVEdgeList(const UVEdge* first, std::size_t count) : first_(first), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const UVEdge& operator[](std::size_t i) const { return first_[i]; }
  const UVEdge* begin() const { return first_; }
  const UVEdge* end() const { return first_ + count_; }

 private:
  const UVEdge* first_ = nullptr;
  std::size_t count_ = 0;
};

class UVEdgeTable {
 public:
  UVEdgeTable() = default;
  UVEdgeTable(const UVEdgeTable& other);  // a deep copy; an empty table when memory runs out
  UVEdgeTable(UVEdgeTable&& other) noexcept;
  UVEdgeTable& operator=(const UVEdgeTable& other);
  UVEdgeTable& operator=(UVEdgeTable&& other) noexcept;
  ~UVEdgeTable();

  // Rebuilds the table from the mesh's map faces of channel; leaves it as it was when the
  // mesh lacks the channel. A map face side that names a map vertex past the channel's
  // count is skipped. Should memory run out, the table is left empty (length 0). Large
  // meshes are read on PassThreadCount() threads, joined before the call returns; the
  // table is the same for every thread count.
  void BuildFromMesh(const Mesh& mesh, int channel);
  // The same on `threads` threads (1 or more), whatever the mesh's size.
  void BuildFromMesh(const Mesh& mesh, int channel, int threads);
  // The same table, built the plain way: every face side in face order through AddEdge, on
  // the caller's thread. The threaded build is checked against it.
  void BuildFromMeshOneByOne(const Mesh& mesh, int channel);
  // Records that face uses the edge {lower, higher} (lower < higher) with visibility visBit:
  // a new edge at the end of slot lower's list, or the face added to the edge already
  // there (whose visibility only ever changes from 0 to the first non-zero bit).
  // lower must be a slot of the table (0 <= lower < Count()); other calls change nothing.
  void AddEdge(int lower, int higher, int face, int visBit);
  // Releases everything; the length becomes 0.
  void Clear();

  // The number of slots: the map-vertex count of the channel last built from.
  int Count() const { return count_; }
  // Whether slot i holds a list of edges.
  bool HasList(int i) const { return i >= 0 && i < count_ && slots_[i].count > 0; }
  // The edges of slot i, in the order first met (empty for a slot without a list).
  UVEdgeList Edges(int i) const {
    if (i < 0 || i >= count_) return {};
    return UVEdgeList(edges_ + slots_[i].begin, slots_[i].count);
  }

 private:
  // One slot's list: edges_[begin, begin + count), with room up to begin + capacity.
  // Plain data, left uninitialised when allocated: the build's threads fill the slots.
  struct Slot {
    std::size_t begin;
    unsigned count;
    unsigned capacity;
  };
  // Fresh storage for n empty slots; false (and the table empty) when memory runs out.
  bool Reset(int n);
  // Reads the sides on `threads` threads; false when memory ran out.
  bool BuildInParallel(const Mesh& mesh, int channel, int threads);
  // Answers false when memory ran out; the table is then still consistent.
  bool Add(int lower, int higher, int face, int visBit);
  // Room for `more` edges at the end of the edge storage; false when memory runs out.
  bool Grow(std::size_t more);

  Slot* slots_ = nullptr;  // count_ slots
  int count_ = 0;
  UVEdge* edges_ = nullptr;  // edgeSize_ constructed edges, room for edgeCapacity_
  std::size_t edgeSize_ = 0;
  std::size_t edgeCapacity_ = 0;
  bool spilled_ = false;  // some edge may hold its faces on the heap: destroy each edge
};
