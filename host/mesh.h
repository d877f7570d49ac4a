// The host's triangle mesh: vertices, faces with flags, vertex selection, face normals and
// up to 100 map channels, each with its own map vertices and one map face per face.
#pragma once

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "host/geom.h"

constexpr int MAX_MESHMAPS = 100;

// Face flags: bits 0, 1, 2 mark the sides v[0]-v[1], v[1]-v[2], v[2]-v[0] visible;
// bits 16 to 31 hold the material ID, counted from 0.
constexpr DWORD EDGE_A = 1;
constexpr DWORD EDGE_B = 2;
constexpr DWORD EDGE_C = 4;
constexpr DWORD EDGE_ALL = EDGE_A | EDGE_B | EDGE_C;

struct Face {
  DWORD v[3] = {0, 0, 0};
  DWORD smGroup = 0;
  DWORD flags = EDGE_ALL;

  WORD getMatID() const { return static_cast<WORD>(flags >> 16); }
  void setMatID(WORD id) { flags = (flags & 0xFFFFu) | (static_cast<DWORD>(id) << 16); }
  DWORD getEdgeVis(int side) const { return flags & (DWORD{1} << side); }
};

// Three map-vertex indices of one map face.
struct TVFace {
  DWORD t[3] = {0, 0, 0};
};

class Mesh {
 public:
  Mesh() = default;
  virtual ~Mesh() = default;
  Mesh(const Mesh&) = default;
  Mesh& operator=(const Mesh&) = default;
  Mesh(Mesh&&) = default;
  Mesh& operator=(Mesh&&) = default;

  // Releases a mesh handed out by the host (a render mesh the caller must delete).
  void DeleteThis() { delete this; }

  // Geometry.
  int getNumVerts() const { return static_cast<int>(verts_.size()); }
  int getNumFaces() const { return static_cast<int>(faces_.size()); }
  void setNumVerts(int n) {
    verts_.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
    vertSel_.SetSize(n);
    normalsBuilt_ = false;
  }
  // Resizes the faces and the face arrays of every channel that has them.
  void setNumFaces(int n) {
    std::size_t count = static_cast<std::size_t>(n < 0 ? 0 : n);
    faces_.resize(count);
    for (auto& map : maps_)
      if (map.hasFaces) map.faces.resize(count);
    normalsBuilt_ = false;
  }
  Point3* verts() { return verts_.data(); }
  const Point3* verts() const { return verts_.data(); }
  Point3& getVert(int i) { return verts_[static_cast<std::size_t>(i)]; }
  void setVert(int i, const Point3& p) { verts_[static_cast<std::size_t>(i)] = p; normalsBuilt_ = false; }
  Face* faces() { return faces_.data(); }
  const Face* faces() const { return faces_.data(); }

  // Vertex selection, one bit per vertex.
  BitArray& vertSel() { return vertSel_; }
  const BitArray& vertSel() const { return vertSel_; }

  // Face normals in object space, built on request.
  bool normalsBuilt() const { return normalsBuilt_; }
  void buildNormals() {
    faceNormals_.assign(faces_.size(), Point3{});
    const std::size_t nv = verts_.size();
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      const Face& face = faces_[f];
      if (face.v[0] >= nv || face.v[1] >= nv || face.v[2] >= nv) continue;
      Point3 a = verts_[face.v[1]] - verts_[face.v[0]];
      Point3 b = verts_[face.v[2]] - verts_[face.v[0]];
      Point3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
      double len = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
      if (len > 0.0) n = n * static_cast<float>(1.0 / len);
      faceNormals_[f] = n;
    }
    normalsBuilt_ = true;
  }
  // Takes face normals computed elsewhere (one per face; missing ones are zero), as if built.
  void setFaceNormals(std::vector<Point3> normals) {
    faceNormals_ = std::move(normals);
    faceNormals_.resize(faces_.size());
    normalsBuilt_ = true;
  }
  Point3 getFaceNormal(int f) const {
    if (f < 0 || static_cast<std::size_t>(f) >= faceNormals_.size()) return {};
    return faceNormals_[static_cast<std::size_t>(f)];
  }

  // Map channels 0 to 99. A supported channel has map vertices and either one map face per
  // face or, for a channel that has vertices only, no face array at all.
  bool mapSupport(int ch) const { return valid(ch) && maps_[ch].support; }
  int getNumMapVerts(int ch) const {
    return mapSupport(ch) ? static_cast<int>(maps_[ch].verts.size()) : 0;
  }
  TVFace* mapFaces(int ch) {
    return mapSupport(ch) && maps_[ch].hasFaces && !maps_[ch].faces.empty() ? maps_[ch].faces.data() : nullptr;
  }
  const TVFace* mapFaces(int ch) const {
    return mapSupport(ch) && maps_[ch].hasFaces && !maps_[ch].faces.empty() ? maps_[ch].faces.data() : nullptr;
  }
  Point3* mapVerts(int ch) {
    return mapSupport(ch) && !maps_[ch].verts.empty() ? maps_[ch].verts.data() : nullptr;
  }
  const Point3* mapVerts(int ch) const {
    return mapSupport(ch) && !maps_[ch].verts.empty() ? maps_[ch].verts.data() : nullptr;
  }
  // Turns a channel on (with one zeroed map face per face) or off (dropping its data).
  void setMapSupport(int ch, bool on = true, bool withFaces = true) {
    if (!valid(ch)) return;
    Channel& map = maps_[ch];
    map.support = on;
    map.hasFaces = on && withFaces;
    if (!on) { map.verts.clear(); map.faces.clear(); return; }
    map.faces.assign(map.hasFaces ? faces_.size() : 0, TVFace{});
  }
  void setNumMapVerts(int ch, int n) {
    if (mapSupport(ch)) maps_[ch].verts.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
  }

  // Whole arrays taken over without a copy, as setNumVerts, setNumFaces or setMapSupport and
  // setNumMapVerts followed by copying the values in would leave them. setMapChannel turns
  // channel ch on with the given map vertices and, when withFaces, exactly one map face per
  // face (none otherwise); it answers false and changes nothing for other sizes or channels.
  void setVerts(std::vector<Point3> verts) {
    const int n = static_cast<int>(verts.size());
    verts_ = std::move(verts);
    vertSel_.SetSize(n);
    normalsBuilt_ = false;
  }
  void setFaces(std::vector<Face> faces) {
    faces_ = std::move(faces);
    for (auto& map : maps_)
      if (map.hasFaces) map.faces.resize(faces_.size());
    normalsBuilt_ = false;
  }
  bool setMapChannel(int ch, std::vector<Point3> verts, std::vector<TVFace> faces, bool withFaces) {
    if (!valid(ch) || faces.size() != (withFaces ? faces_.size() : 0)) return false;
    Channel& map = maps_[ch];
    map.support = true;
    map.hasFaces = withFaces;
    map.verts = std::move(verts);
    map.faces = std::move(faces);
    return true;
  }

 private:
  struct Channel {
    bool support = false;
    bool hasFaces = false;
    std::vector<Point3> verts;
    std::vector<TVFace> faces;
  };
  static bool valid(int ch) { return ch >= 0 && ch < MAX_MESHMAPS; }

  std::vector<Point3> verts_;
  std::vector<Face> faces_;
  BitArray vertSel_;
  std::vector<Point3> faceNormals_;
  bool normalsBuilt_ = false;
  std::array<Channel, MAX_MESHMAPS> maps_;
};
