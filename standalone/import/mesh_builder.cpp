// Vertex joining by exact position and per-channel map vertices keyed by (vertex, value).
// Each lookup is one probe sequence in a flat table (or one comparison with the vertex's
// first map vertex), so building is linear in the corners; the tables can be sized up front.
#include "standalone/import/mesh_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace standalone {
namespace {

// Collects vertices, faces and map channels, then moves them into a Mesh. AddVertex turns
// positions into shared indices, AddFace stores them, and SetMapFace reads them back from the
// stored face to join map values per vertex, so a face must be added before its map faces. Build
// fills the gaps in each channel before handing the arrays over. Reaching the int limit sets
// tooLarge_ rather than throwing, and an index 0 returned at that point is only a placeholder.
constexpr std::size_t kMaxCount = static_cast<std::size_t>(std::numeric_limits<int>::max());

// The result is a power of two, at least 64 and at least twice the keys, so that a mask can pick
// the slot: 100 keys give 256.
std::size_t TableSize(std::size_t keys) {
  std::size_t size = 64;
  while (size < 2 * keys) size *= 2;
  return size;
}

}  // namespace

void MeshBuilder::KeyTable::Reserve(std::size_t keys) {
  const std::size_t size = TableSize(std::min(keys, kMaxCount));
  if (size <= slots.size()) return;
  std::vector<Slot> grown(size);
  const std::size_t mask = size - 1;
  // A slot's place depends on the mask, so each used entry is probed afresh in the larger table.
  for (const Slot& s : slots) {
    if (s.entry == 0) continue;
    std::size_t at = JoinHash(s.key.a, s.key.b) & mask;
    while (grown[at].entry != 0) at = (at + 1) & mask;
    grown[at] = s;
  }
  slots.swap(grown);
}

DWORD MeshBuilder::KeyTable::Find(const Key& key, DWORD next, bool* added) {
  // Growing comes before probing, since it moves the slots. With 64 slots the 33rd key needs 66,
  // so Reserve(64) makes 128. At least half the slots stay empty, which is what ends the loop
  // below.
  if (slots.size() < 2 * (count + 1)) Reserve(std::max<std::size_t>(count + 1, slots.size()));
  const std::size_t mask = slots.size() - 1;
  std::size_t at = JoinHash(key.a, key.b) & mask;
  while (slots[at].entry != 0) {
    if (slots[at].key == key) {
      *added = false;
      return slots[at].entry - 1;
    }
    at = (at + 1) & mask;
  }
  slots[at].key = key;
  slots[at].entry = next + 1;
  ++count;
  *added = true;
  return next;
}

void MeshBuilder::GrowVertexSlots(std::size_t vertices) {
  const std::size_t size = TableSize(std::min(vertices, kMaxCount));
  if (size <= vertexSlots_.size()) return;
  std::vector<DWORD> grown(size, 0);
  const std::size_t mask = size - 1;
  // The slots hold only vertex numbers, so the hashes are taken again from verts_. Those positions
  // are already distinct, so no comparison is needed.
  for (std::size_t i = 0; i < verts_.size(); ++i) {
    std::size_t at = JoinHash(verts_[i]) & mask;
    while (grown[at] != 0) at = (at + 1) & mask;
    grown[at] = static_cast<DWORD>(i + 1);
  }
  vertexSlots_.swap(grown);
}

void MeshBuilder::Reserve(std::size_t vertices, std::size_t corners) {
  GrowVertexSlots(vertices);
  verts_.reserve(std::min(vertices, kMaxCount));
  faces_.reserve(std::min(corners / 3 + 1, kMaxCount));
  reservedCorners_ = corners;
}

DWORD MeshBuilder::AddVertex(const Point3& p) {
  if (verts_.size() >= kMaxCount) {
    tooLarge_ = true;
    return 0;
  }
  if (vertexSlots_.size() < 2 * (verts_.size() + 1))
    GrowVertexSlots(std::max<std::size_t>(verts_.size() + 1, vertexSlots_.size()));
  const std::size_t mask = vertexSlots_.size() - 1;
  std::size_t at = JoinHash(p) & mask;
  while (vertexSlots_[at] != 0) {
    const DWORD v = vertexSlots_[at] - 1;
    if (SameJoinValue(verts_[v], p)) return v;
    at = (at + 1) & mask;
  }
  verts_.push_back(p);
  // Taken after the push, the size is the new index plus one, the form the slots keep.
  vertexSlots_[at] = static_cast<DWORD>(verts_.size());
  return static_cast<DWORD>(verts_.size() - 1);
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
  if (channel.verts.size() >= kMaxCount) {
    tooLarge_ = true;
    return 0;
  }
  // Sized for all vertices so far at once, rather than growing corner by corner.
  if (channel.first.size() <= vertex)
    channel.first.resize(std::max<std::size_t>(vertex + 1, verts_.size()), 0);
  DWORD& first = channel.first[vertex];
  if (first == 0) {
    channel.verts.push_back(value);
    first = static_cast<DWORD>(channel.verts.size());
    return first - 1;
  }
  if (SameJoinValue(channel.verts[first - 1], value)) return first - 1;
  // The vertex number and the x, y and z bits fill the key without loss, so equal keys mean the
  // same vertex and value. When a vertex gets the values A, B, B in turn, A is kept through first,
  // B is added to others, and the second B is found there.
  const Key key{(std::uint64_t{vertex} << 32) | JoinBits(value.x),
                (std::uint64_t{JoinBits(value.y)} << 32) | JoinBits(value.z)};
  bool added = false;
  // The number passed in is the size before the push, so a new value must be pushed at once to
  // land at the index the table recorded.
  const DWORD index = channel.others.Find(key, static_cast<DWORD>(channel.verts.size()), &added);
  if (added) channel.verts.push_back(value);
  return index;
}

void MeshBuilder::SetMapFace(int ch, int face, const Point3 value[3]) {
  if (ch < 0 || ch >= MAX_MESHMAPS || face < 0 || static_cast<std::size_t>(face) >= faces_.size()) return;
  Channel& channel = channels_[ch];
  if (channel.faces.size() <= static_cast<std::size_t>(face)) {
    if (channel.faces.empty() && reservedCorners_ > 0) {
      channel.faces.reserve(faces_.capacity());
      channel.set.reserve(faces_.capacity());
      channel.verts.reserve(std::min(reservedCorners_, kMaxCount));
    }
    channel.faces.resize(static_cast<std::size_t>(face) + 1);
    channel.set.resize(static_cast<std::size_t>(face) + 1, 0);
  }
  TVFace& tv = channel.faces[static_cast<std::size_t>(face)];
  for (int i = 0; i < 3; ++i)
    tv.t[i] = MapVertex(channel, faces_[static_cast<std::size_t>(face)].v[i], value[i]);
  channel.set[static_cast<std::size_t>(face)] = 1;
}

Mesh MeshBuilder::Build() {
  for (auto& [ch, channel] : channels_) {
    // Faces added after the channel's last map face, or between, read (0, 0, 0).
    channel.faces.resize(faces_.size());
    channel.set.resize(faces_.size(), 0);
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      if (channel.set[f]) continue;
      // Zero values go through MapVertex too, so they share map vertices like the others. This can
      // still set tooLarge_, so the flag is final only after Build.
      for (int i = 0; i < 3; ++i) channel.faces[f].t[i] = MapVertex(channel, faces_[f].v[i], Point3{});
    }
  }
  // The arrays are handed over, not copied: the builder is done with them.
  Mesh mesh;
  mesh.setVerts(std::move(verts_));
  mesh.setFaces(std::move(faces_));
  for (auto& [ch, channel] : channels_)
    mesh.setMapChannel(ch, std::move(channel.verts), std::move(channel.faces), true);
  return mesh;
}

}  // namespace standalone
