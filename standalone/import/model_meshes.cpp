// Assimp meshes into one host mesh: polygon triangulation with edge visibility, joined
// positions, UV sets and vertex colours into map channels, material IDs per face.
#include <algorithm>

#include "standalone/import/mesh_builder.h"
#include "standalone/import/model_parts.h"
#include "standalone/import/polygon_triangulation.h"
#include "standalone/import/uv_set_names.h"

namespace standalone {

Matrix3 ToMatrix3(const aiMatrix4x4& m) {
  // Assimp: p' = M p with the translation in the fourth column. Ours: p' = p M with the
  // images of the axes in rows 0..2 and the translation in row 3, so rows are columns.
  Matrix3 r;
  r.SetRow(0, Point3(m.a1, m.b1, m.c1));
  r.SetRow(1, Point3(m.a2, m.b2, m.c2));
  r.SetRow(2, Point3(m.a3, m.b3, m.c3));
  r.SetRow(3, Point3(m.a4, m.b4, m.c4));
  return r;
}

bool IsIdentity(const aiMatrix4x4& m) { return m == aiMatrix4x4(); }

UVSetChannels ChannelsOfUVSets(const aiMesh& mesh) {
  UVSetChannels channels{};
  bool taken[MAX_MESHMAPS] = {};
  taken[0] = true;  // vertex colours
  // Names that state a channel first, so that an unnamed set cannot take a stated one.
  for (unsigned k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++k) {
    if (!mesh.HasTextureCoords(k)) continue;
    const aiString* name = mesh.GetTextureCoordsName(k);
    const int stated = name ? ChannelFromUVSetName(name->C_Str()) : 0;
    if (stated > 0 && !taken[stated]) {
      channels[k] = stated;
      taken[stated] = true;
    }
  }
  for (unsigned k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++k) {
    if (!mesh.HasTextureCoords(k) || channels[k] != 0) continue;
    int ch = static_cast<int>(k) + 1;
    if (taken[ch])
      for (ch = 1; ch < MAX_MESHMAPS && taken[ch]; ++ch) {
      }
    if (ch >= MAX_MESHMAPS) continue;
    channels[k] = ch;
    taken[ch] = true;
  }
  return channels;
}

MergedMesh MergeMeshes(ModelImport& import, const std::vector<MeshPiece>& pieces) {
  MergedMesh out;
  MeshBuilder builder;
  std::vector<DWORD> joined;
  std::vector<Point3> polygon;
  std::vector<PolygonTriangle> triangles;
  TriangulationScratch scratch;
  for (const MeshPiece& piece : pieces) {
    const aiMesh& m = *piece.mesh;
    if (!m.mVertices || m.mNumVertices == 0) continue;

    // Material ID of this mesh's faces.
    auto found = std::find(out.materials.begin(), out.materials.end(), m.mMaterialIndex);
    const std::size_t id = static_cast<std::size_t>(found - out.materials.begin());
    const UVSetChannels channels = ChannelsOfUVSets(m);
    if (found == out.materials.end()) {
      out.materials.push_back(m.mMaterialIndex);
      out.uvChannels.push_back(channels);
    }
    const WORD matId = static_cast<WORD>(std::min<std::size_t>(id, 0xFFFF));

    // Positions in the node's space, joined with every piece before.
    joined.resize(m.mNumVertices);
    for (unsigned i = 0; i < m.mNumVertices; ++i) {
      const aiVector3D& v = m.mVertices[i];
      Point3 p(v.x, v.y, v.z);
      if (!piece.identity) p = piece.transform.PointTransform(p);
      joined[i] = builder.AddVertex(p);
    }

    for (unsigned f = 0; f < m.mNumFaces; ++f) {
      const aiFace& face = m.mFaces[f];
      if (face.mNumIndices < 3 || !face.mIndices) {
        ++import.report->skippedPrimitives;
        continue;
      }
      bool inRange = true;
      polygon.clear();
      for (unsigned c = 0; c < face.mNumIndices && inRange; ++c) {
        const unsigned vi = face.mIndices[c];
        if (vi >= m.mNumVertices) inRange = false;
        else polygon.push_back(builder.verts(joined[vi]));
      }
      if (!inRange) {
        ++import.report->skippedPrimitives;
        continue;
      }
      TriangulatePolygon(polygon, triangles, scratch);
      for (const PolygonTriangle& t : triangles) {
        unsigned corner[3];
        DWORD v[3];
        for (int i = 0; i < 3; ++i) {
          corner[i] = face.mIndices[t.corner[i]];
          v[i] = joined[corner[i]];
        }
        const int fi = builder.AddFace(v, t.edges, matId);
        Point3 values[3];
        for (unsigned k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++k) {
          if (channels[k] == 0 || !m.mTextureCoords[k]) continue;
          for (int i = 0; i < 3; ++i) {
            const aiVector3D& uv = m.mTextureCoords[k][corner[i]];
            values[i] = Point3(uv.x, uv.y, m.mNumUVComponents[k] >= 3 ? uv.z : 0.0f);
          }
          builder.SetMapFace(channels[k], fi, values);
        }
        if (m.mColors[0]) {
          for (int i = 0; i < 3; ++i) {
            const aiColor4D& c = m.mColors[0][corner[i]];
            values[i] = Point3(c.r, c.g, c.b);
          }
          builder.SetMapFace(0, fi, values);
        }
      }
    }
    if (builder.tooLarge()) break;
  }
  out.tooLarge = builder.tooLarge();
  if (!out.tooLarge) out.mesh = builder.Build();
  return out;
}

}  // namespace standalone
