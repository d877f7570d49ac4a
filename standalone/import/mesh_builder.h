// Builds a host mesh from faces whose corners come one by one, as model files give them:
// corners at the same position share one vertex (so faces share edges and open edges can
// be told), while each map channel keeps its own map vertices, shared only by corners with
// the same vertex and the same value (so UV seams stay split).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/mesh.h"

namespace standalone {

class MeshBuilder {
 public:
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

  // The mesh: vertices, faces, and every channel that received a map face.
  Mesh Build();

 private:
  struct Key {
    std::uint64_t a, b;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    // Mixed so that the low bits, which pick the slot, depend on every bit of the key
    // (float keys often have all-zero low mantissa bits).
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = (k.a ^ (k.b * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
      h ^= h >> 32;
      h *= 0xD6E8FEB86659FD93ull;
      h ^= h >> 29;
      return static_cast<std::size_t>(h);
    }
  };
  // Open addressing, linear probing: slots hold entry + 1 (0 = empty) of `keys`; the
  // table doubles at half load. Several times faster than node-based maps at a million keys.
  struct KeyTable {
    std::vector<Key> keys;
    std::vector<DWORD> slots;
    // The entry number of `key`, adding it as entry keys.size() when new (added = true).
    DWORD Find(const Key& key, bool* added);
  };
  struct Channel {
    KeyTable index;
    std::vector<Point3> verts;
    std::vector<TVFace> faces;
    std::vector<bool> set;
  };
  DWORD MapVertex(Channel& channel, DWORD vertex, const Point3& value);

  KeyTable vertexIndex_;
  std::vector<Point3> verts_;
  std::vector<Face> faces_;
  std::map<int, Channel> channels_;
  bool tooLarge_ = false;
};

}  // namespace standalone
