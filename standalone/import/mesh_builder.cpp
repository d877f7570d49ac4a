// Vertex joining by exact position and per-channel map vertices keyed by (vertex, value).
#include "standalone/import/mesh_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace standalone {
namespace {

std::uint32_t Bits(float f) {
  if (f == 0.0f) f = 0.0f;  // -0 joins +0
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

constexpr std::size_t kMaxCount = static_cast<std::size_t>(std::numeric_limits<int>::max());

}  // namespace

DWORD MeshBuilder::KeyTable::Find(const Key& key, bool* added) {
  if (slots.size() < 2 * (keys.size() + 1)) {
    // Grow and re-insert every key.
    std::vector<DWORD> grown(std::max<std::size_t>(64, slots.size() * 2), 0);
    const std::size_t mask = grown.size() - 1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::size_t at = KeyHash()(keys[i]) & mask;
      while (grown[at] != 0) at = (at + 1) & mask;
      grown[at] = static_cast<DWORD>(i + 1);
    }
    slots.swap(grown);
  }
  const std::size_t mask = slots.size() - 1;
  std::size_t at = KeyHash()(key) & mask;
  while (slots[at] != 0) {
    if (keys[slots[at] - 1] == key) {
      *added = false;
      return slots[at] - 1;
    }
    at = (at + 1) & mask;
  }
  keys.push_back(key);
  slots[at] = static_cast<DWORD>(keys.size());
  *added = true;
  return static_cast<DWORD>(keys.size() - 1);
}

DWORD MeshBuilder::AddVertex(const Point3& p) {
  const Key key{(std::uint64_t{Bits(p.x)} << 32) | Bits(p.y), Bits(p.z)};
  if (verts_.size() >= kMaxCount) {
    tooLarge_ = true;
    return 0;
  }
  bool added = false;
  const DWORD index = vertexIndex_.Find(key, &added);
  if (added) verts_.push_back(p);
  return index;
}

int MeshBuilder::AddFace(const DWORD v[3], DWORD edges, WORD matId) {
  Face f;
  f.v[0] = v[0];
  f.v[1] = v[1];
  f.v[2] = v[2];
  f.flags = edges & EDGE_ALL;
  f.setMatID(matId);
  if (faces_.size() >= kMaxCount) tooLarge_ = true;
  faces_.push_back(f);
  return static_cast<int>(faces_.size() - 1);
}

DWORD MeshBuilder::MapVertex(Channel& channel, DWORD vertex, const Point3& value) {
  const Key key{(std::uint64_t{vertex} << 32) | Bits(value.x), (std::uint64_t{Bits(value.y)} << 32) | Bits(value.z)};
  if (channel.verts.size() >= kMaxCount) {
    tooLarge_ = true;
    return 0;
  }
  bool added = false;
  const DWORD index = channel.index.Find(key, &added);
  if (added) channel.verts.push_back(value);
  return index;
}

void MeshBuilder::SetMapFace(int ch, int face, const Point3 value[3]) {
  if (ch < 0 || ch >= MAX_MESHMAPS || face < 0 || static_cast<std::size_t>(face) >= faces_.size()) return;
  Channel& channel = channels_[ch];
  if (channel.faces.size() <= static_cast<std::size_t>(face)) {
    channel.faces.resize(static_cast<std::size_t>(face) + 1);
    channel.set.resize(static_cast<std::size_t>(face) + 1, false);
  }
  TVFace& tv = channel.faces[static_cast<std::size_t>(face)];
  for (int i = 0; i < 3; ++i) tv.t[i] = MapVertex(channel, faces_[static_cast<std::size_t>(face)].v[i], value[i]);
  channel.set[static_cast<std::size_t>(face)] = true;
}

Mesh MeshBuilder::Build() {
  Mesh mesh;
  mesh.setNumVerts(static_cast<int>(verts_.size()));
  for (std::size_t i = 0; i < verts_.size(); ++i) mesh.verts()[i] = verts_[i];
  mesh.setNumFaces(static_cast<int>(faces_.size()));
  for (std::size_t i = 0; i < faces_.size(); ++i) mesh.faces()[i] = faces_[i];
  for (auto& [ch, channel] : channels_) {
    // Faces added after the channel's last map face, or between, read (0, 0, 0).
    channel.faces.resize(faces_.size());
    channel.set.resize(faces_.size(), false);
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      if (channel.set[f]) continue;
      for (int i = 0; i < 3; ++i) channel.faces[f].t[i] = MapVertex(channel, faces_[f].v[i], Point3{});
    }
    mesh.setMapSupport(ch, true, true);
    mesh.setNumMapVerts(ch, static_cast<int>(channel.verts.size()));
    Point3* mv = mesh.mapVerts(ch);
    for (std::size_t i = 0; i < channel.verts.size(); ++i) mv[i] = channel.verts[i];
    TVFace* mf = mesh.mapFaces(ch);
    for (std::size_t f = 0; f < faces_.size(); ++f) mf[f] = channel.faces[f];
  }
  return mesh;
}

}  // namespace standalone
