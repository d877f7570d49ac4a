// Corner placement of the bake pass: layout position, depth, and cropped, v-flipped texture
// coordinates of the three corners of one face.
#include "layout/bake_vertices.h"

#include <algorithm>
#include <cmath>

namespace {

// Limits to [0, 1], inclusive; NaN fails both tests and is held at 0.
double LimitToUnit(double value) { return value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0; }

// The placement at pixel and texel centres (see bake_vertices.h), from the layout corner
// itself (the written placement's limits would lose the right edge).
// The texture's size as the placement counts it (1 for a side without pixels).
struct TexelGrid {
  explicit TexelGrid(const TextureSource& source) {
    const int w = source.bitmap ? source.bitmap->Width() : 0;
    const int h = source.bitmap ? source.bitmap->Height() : 0;
    tw = w > 0 ? w : 1;
    th = h > 0 ? h : 1;
  }
  double tw, th;
};

void AlignToTexels(const Point3& layout, const TexelGrid& texels, int width, int height, TexVertex* v) {
  const double w = width;
  v->x = static_cast<float>(std::min(std::max(w * layout.x - 0.5, -0.5), w - 0.5));
  v->y = PlacedY(layout.y, height, true);
  const double tw = texels.tw, th = texels.th;
  v->u = static_cast<float>(std::min(static_cast<double>(v->u) + 0.5 / tw, 1.0 + 0.25 / tw));
  v->v = static_cast<float>(std::min(static_cast<double>(v->v) + 0.5 / th, 1.0 + 0.25 / th));
}

}  // namespace

bool PlaceBakeFace(const Point3 layout[3], const Point3 texture[3], const TextureSource& source,
                   int width, int height, TexVertex out[3], bool texelCentres) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(layout[i].x) || !std::isfinite(layout[i].y)) return false;

  // Depth: the layout's own w only when it can serve as a depth at every corner.
  bool layoutDepth = true;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(layout[i].z) || layout[i].z == 0.0f) layoutDepth = false;

  // The texture's size is asked once for the three corners.
  const TexelGrid texels = texelCentres ? TexelGrid(source) : TexelGrid(TextureSource{});
  const float maxX = static_cast<float>(width - 1);
  for (int i = 0; i < 3; ++i) {
    TexVertex& v = out[i];
    v.x = static_cast<float>(width) * layout[i].x;
    if (v.x > maxX) v.x = maxX;
    if (v.x < 0.0f) v.x = 0.0f;
    v.y = PlacedY(layout[i].y, height, false);
    v.z = layoutDepth ? layout[i].z : 1.0f;

    const double u = LimitToUnit(texture[i].x) * source.cropWidth + source.cropU;
    v.u = static_cast<float>(LimitToUnit(u));
    const double flipped = LimitToUnit(1.0 - static_cast<double>(texture[i].y));
    v.v = static_cast<float>(LimitToUnit(flipped * source.cropHeight + source.cropV));
    if (texelCentres) AlignToTexels(layout[i], texels, width, height, &v);
  }
  return true;
}
