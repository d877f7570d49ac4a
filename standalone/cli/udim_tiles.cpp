// Splitting a layout into its UDIM tiles: one pass to give each face its tile, then one mesh
// per occupied tile holding only its faces, moved into the unit square.
#include "standalone/cli/udim_tiles.h"

#include <cmath>
#include <map>

namespace standalone {

std::vector<UdimTile> SplitIntoUdimTiles(const Mesh& mesh, int channel, long long* outside) {
  *outside = 0;
  std::vector<UdimTile> tiles;
  const TVFace* mapFaces = mesh.mapFaces(channel);
  const Point3* mapVerts = mesh.mapVerts(channel);
  const DWORD mapVertCount = static_cast<DWORD>(mesh.getNumMapVerts(channel));
  if (!mapFaces || !mapVerts) return tiles;

  // The tile of each face.
  const int faceCount = mesh.getNumFaces();
  std::map<int, std::vector<int>> facesOf;  // udim -> faces, in tile order
  for (int f = 0; f < faceCount; ++f) {
    const TVFace& t = mapFaces[f];
    if (t.t[0] >= mapVertCount || t.t[1] >= mapVertCount || t.t[2] >= mapVertCount) {
      ++*outside;
      continue;
    }
    const double u = (double(mapVerts[t.t[0]].x) + mapVerts[t.t[1]].x + mapVerts[t.t[2]].x) / 3;
    const double v = (double(mapVerts[t.t[0]].y) + mapVerts[t.t[1]].y + mapVerts[t.t[2]].y) / 3;
    const double tu = std::floor(u), tv = std::floor(v);
    if (!(tu >= 0 && tu <= 9 && tv >= 0 && tv < 1e6)) {
      ++*outside;
      continue;
    }
    const int udim = 1001 + static_cast<int>(tu) + 10 * static_cast<int>(tv);
    facesOf[udim].push_back(f);
  }

  for (auto& [udim, faces] : facesOf) tiles.push_back({udim, std::move(faces)});
  return tiles;
}

Mesh TileMesh(const Mesh& mesh, int channel, const UdimTile& tile) {
  const float du = static_cast<float>((tile.udim - 1001) % 10), dv = static_cast<float>((tile.udim - 1001) / 10);
  Mesh m = mesh;
  const std::vector<int>& faces = tile.faces;
  for (std::size_t k = 0; k < faces.size(); ++k) m.faces()[k] = mesh.faces()[faces[k]];
  for (int ch = 0; ch < MAX_MESHMAPS; ++ch) {
    const TVFace* from = mesh.mapFaces(ch);
    TVFace* to = m.mapFaces(ch);
    if (from && to)
      for (std::size_t k = 0; k < faces.size(); ++k) to[k] = from[faces[k]];
  }
  m.setNumFaces(static_cast<int>(faces.size()));
  Point3* verts = m.mapVerts(channel);
  for (int i = 0; verts && i < m.getNumMapVerts(channel); ++i) {
    verts[i].x -= du;
    verts[i].y -= dv;
  }
  return m;
}

}  // namespace standalone
