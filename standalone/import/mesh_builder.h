// Builds a host mesh from faces whose corners come one by one, as model files give them:
// corners at the same position share one vertex (so faces share edges and open edges can
// be told), while each map channel keeps its own map vertices, shared only by corners with
// the same vertex and the same value (so UV seams stay split).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "host/mesh.h"

namespace standalone {

// The bits a coordinate is joined by: those of the float, with -0 taken as +0.
inline std::uint32_t JoinBits(float f) {
  if (f == 0.0f) f = 0.0f;
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Whether two values join (every coordinate by JoinBits).
inline bool SameJoinValue(const Point3& a, const Point3& b) {
  return JoinBits(a.x) == JoinBits(b.x) && JoinBits(a.y) == JoinBits(b.y) && JoinBits(a.z) == JoinBits(b.z);
}

// A hash of two words, mixed so that the low bits (which pick a slot) and the high bits
// depend on every bit of the key (float keys often have all-zero low mantissa bits).
inline std::size_t JoinHash(std::uint64_t a, std::uint64_t b) {
  std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

// The hash of a value by its JoinBits.
inline std::size_t JoinHash(const Point3& p) {
  return JoinHash((std::uint64_t{JoinBits(p.x)} << 32) | JoinBits(p.y), JoinBits(p.z));
}

class MeshBuilder {
 public:
  // Sizes the tables for about `vertices` distinct positions and `corners` face corners,
  // so that they are not rebuilt while growing. Optional; counts are hints only.
  void Reserve(std::size_t vertices, std::size_t corners);
  // The vertex at position p: the same index for the same position (exact values; -0 and
  // +0 are the same).
  DWORD AddVertex(const Point3& p);
  // Adds a face of three vertex indices from AddVertex with its visible sides (EDGE_*)
  // and material ID; answers its face number.
  int AddFace(const DWORD v[3], DWORD edges, WORD matId);
  // Sets the map face of `face` in channel ch (0 .. MAX_MESHMAPS - 1) from the three
  // corner values. Faces of a channel that never get a map face take the value (0, 0, 0).
  void SetMapFace(int ch, int face, const Point3 value[3]);

  const Point3& verts(DWORD i) const { return verts_[i]; }
  int vertexCount() const { return static_cast<int>(verts_.size()); }
  int faceCount() const { return static_cast<int>(faces_.size()); }
  // Whether the counts still fit the host mesh (int counts, DWORD indices).
  bool tooLarge() const { return tooLarge_; }

  // The mesh: vertices, faces, and every channel that received a map face. Once only: the
  // builder's arrays go into the mesh.
  Mesh Build();

 private:
  struct Key {
    std::uint64_t a, b;
    bool operator==(const Key&) const = default;
  };
  // Open addressing, linear probing, the key beside its entry number in the slot so that a
  // probe touches one cache line; the table doubles at half load. Entry numbers count the
  // keys added so far.
  struct KeyTable {
    struct Slot {
      Key key;
      DWORD entry = 0;  // entry + 1; 0 = empty
    };
    std::vector<Slot> slots;
    std::size_t count = 0;
    void Reserve(std::size_t keys);
    // The entry of `key`, or `next` (its entry from now on) when it is new (added = true).
    DWORD Find(const Key& key, DWORD next, bool* added);
  };
  // A channel's map vertices: most vertices have one, found through `first` (map vertex + 1
  // of the vertex's first map vertex, 0 = none); the others are keyed by (vertex, value).
  struct Channel {
    std::vector<DWORD> first;
    KeyTable others;
    std::vector<Point3> verts;
    std::vector<TVFace> faces;
    std::vector<char> set;  // per face: has a map face
  };
  DWORD MapVertex(Channel& channel, DWORD vertex, const Point3& value);
  void GrowVertexSlots(std::size_t vertices);

  // Vertices by position: open addressing, linear probing, slots holding vertex + 1 (0 =
  // empty) and compared with verts_; 4 bytes a slot keep the table within the cache longer.
  std::vector<DWORD> vertexSlots_;
  std::vector<Point3> verts_;
  std::vector<Face> faces_;
  std::map<int, Channel> channels_;
  std::size_t reservedCorners_ = 0;
  bool tooLarge_ = false;
};

}  // namespace standalone
