// Where the bake pass puts one face: the image position of each corner from the layout
// channel, its depth, and its texture coordinates from the source's channel and crop
// rectangle.
#pragma once

#include <algorithm>
#include <cmath>

#include "host/geom.h"
#include "host/mesh.h"
#include "layout/texture_source.h"
#include "raster/textured_triangle.h"

// Fills the three records of one face for an output image of width x height:
// - x = W u of the layout corner, lowered to W - 1 (not W) and raised to 0; y = H v,
//   lowered to H (not H - 1) and raised to 0; products from the integer size and the float
//   component, stored as floats.
// - z = the layout corner's w when the three w of the face are all finite and non-zero;
//   otherwise z = 1 at all three corners. Layouts from ordinary model files carry w = 0,
//   and a flat layout needs no perspective correction, so it is baked as one.
// - u = T.u limited to [0, 1], times cropWidth, plus cropU, limited to [0, 1] again;
//   v = (1 - T.v) limited the same way, times cropHeight, plus cropV, limited again: the
//   texture's v axis is turned over so that v counts from the texture's top row. A texture
//   coordinate that is not a number is held at 0.
// Answers false when a layout u or v of the face is not finite: the face is not drawn.
// With texelCentres (the Extras page's "Align to texels"; false is the placement above):
// - x = W u - 0.5 and y = H v - 0.5, limited to [-0.5, W - 0.5] and [-0.5, H - 0.5]: the
//   rasteriser samples at integer x and y, so pixel i is sampled at layout (i + 0.5) / W,
//   its centre, and every column and row of the image is reachable;
// - u and v moved by half a texel of the source's bitmap (at most 1 + a quarter texel): the
//   rasteriser takes texel floor(T u - 0.5), whose centre lies left of the point; half a
//   texel on, it takes the texel that holds the point, with half a texel to spare at a
//   pixel centre, so that float rounding cannot tip it. A quad over 0..1 at the texture's
//   own size then gives back the texture pixel for pixel.
bool PlaceBakeFace(const Point3 layout[3], const Point3 texture[3], const TextureSource& source,
                   int width, int height, TexVertex out[3], bool texelCentres = false);

// The y PlaceBakeFace gives a corner of layout y `layoutY` in an image `height` rows high
// (a finite layoutY; the same texelCentres).
inline float PlacedY(float layoutY, int height, bool texelCentres) {
  if (texelCentres) {
    const double h = height;
    return static_cast<float>(std::min(std::max(h * layoutY - 0.5, -0.5), h - 0.5));
  }
  float y = static_cast<float>(height) * layoutY;
  const float maxY = static_cast<float>(height);
  if (y > maxY) y = maxY;
  if (y < 0.0f) y = 0.0f;
  return y;
}

// Whether the three indices of a map face address map vertices that exist.
inline bool CornersInRange(const TVFace& face, int vertCount) {
  const auto limit = static_cast<DWORD>(vertCount < 0 ? 0 : vertCount);
  return face.t[0] < limit && face.t[1] < limit && face.t[2] < limit;
}

// PlaceBakeFace for face f of mesh, its layout corners from layoutFaces / layoutVerts (which
// hold layoutVertCount vertices) and its texture corners from the source's channel. Answers
// false, the face not drawn, when the source has no faces or vertices in that channel, when
// a map face refers outside its channel, or when PlaceBakeFace declines the face.
// Inline: it runs once per face in the bake's inner loops.
inline bool PlaceMeshFace(const Mesh& mesh, int f, const TVFace* layoutFaces, const Point3* layoutVerts,
                          int layoutVertCount, const TextureSource& source, int width, int height,
                          TexVertex out[3], bool texelCentres = false) {
  const Point3* textureVerts = mesh.mapVerts(source.channel);
  if (!source.channelFaces || !textureVerts) return false;
  const TVFace& layoutFace = layoutFaces[f];
  const TVFace& textureFace = source.channelFaces[f];
  if (!CornersInRange(layoutFace, layoutVertCount) ||
      !CornersInRange(textureFace, mesh.getNumMapVerts(source.channel)))
    return false;
  const Point3 layoutCorners[3] = {layoutVerts[layoutFace.t[0]], layoutVerts[layoutFace.t[1]],
                                   layoutVerts[layoutFace.t[2]]};
  const Point3 textureCorners[3] = {textureVerts[textureFace.t[0]], textureVerts[textureFace.t[1]],
                                    textureVerts[textureFace.t[2]]};
  return PlaceBakeFace(layoutCorners, textureCorners, source, width, height, out, texelCentres);
}

// For the bake's bands, the rows face f can reach without the rest of its preparation: the y
// PlaceMeshFace gives its three corners (from the layout alone: any texture source and width
// place them there). Answers false only where PlaceMeshFace surely does (a layout corner
// outside layoutVerts, or a layout u or v not finite); where it answers true PlaceMeshFace
// may still decline the face for its texture.
inline bool PlacedMeshFaceRows(int f, const TVFace* layoutFaces, const Point3* layoutVerts, int layoutVertCount,
                               int height, float ys[3], bool texelCentres = false) {
  const TVFace& layoutFace = layoutFaces[f];
  if (!CornersInRange(layoutFace, layoutVertCount)) return false;
  for (int i = 0; i < 3; ++i) {
    const Point3& corner = layoutVerts[layoutFace.t[i]];
    if (!std::isfinite(corner.x) || !std::isfinite(corner.y)) return false;
    ys[i] = PlacedY(corner.y, height, texelCentres);
  }
  return true;
}
