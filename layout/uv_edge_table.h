// The distinct UV edges of one map channel: for each map vertex i, the edges whose
// lower-numbered vertex is i, each with its visibility and the faces that use it.
#pragma once

#include <cstddef>
#include <vector>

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
  bool Append(int face);

 private:
  static constexpr int kInline = 2;
  bool OnHeap() const { return capacity_ > kInline; }
  const int* data() const { return OnHeap() ? heap_ : inline_; }
  int* data() { return OnHeap() ? heap_ : inline_; }
  void TakeFrom(UVEdgeFaces& other) noexcept;  // other is left empty
  void Release() noexcept;                     // back to empty inline storage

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

class UVEdgeTable {
 public:
  // Rebuilds the table from the mesh's map faces of channel; leaves it as it was when the
  // mesh lacks the channel. A map face side that names a map vertex past the channel's
  // count is skipped. Should memory run out, the table is left empty (length 0).
  void BuildFromMesh(const Mesh& mesh, int channel);
  // Records that face uses the edge {lower, higher} (lower < higher) with visibility visBit:
  // a new edge at the end of slot lower's list, or the face added to the edge already
  // there (whose visibility only ever changes from 0 to the first non-zero bit).
  // lower must be a slot of the table (0 <= lower < Count()); other calls change nothing.
  void AddEdge(int lower, int higher, int face, int visBit);
  // Releases everything; the length becomes 0.
  void Clear();

  // The number of slots: the map-vertex count of the channel last built from.
  int Count() const;
  // Whether slot i holds a list of edges.
  bool HasList(int i) const;
  // The edges of slot i, in the order first met (empty for a slot without a list).
  const std::vector<UVEdge>& Edges(int i) const;

 private:
  // Answers false when memory ran out; the table is then still consistent.
  bool Add(int lower, int higher, int face, int visBit);

  // One list per map vertex; an empty list is an empty slot.
  std::vector<std::vector<UVEdge>> slots_;
};
