// The test renderer's scene, gathered from the standalone scene graph: world triangles with
// their layout coordinates and texture, and a bilinear texture lookup.
#include "standalone/cameras/render/scene_triangles.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace standalone {
namespace {

// Flattens the scene graph into a list of world-space triangles and looks up colours in their
// images. GatherScene visits root and its descendants depth first; AddNode transforms a node's
// mesh and asks FaceImage, which goes through Diffuse, for the picture of a face. Triangles name
// their image by index into RenderScene::textures, whose pointers are borrowed, so the bitmaps
// must outlive the result. The bounds are computed last, from the finished list.
BitmapTexture* Diffuse(Material* m) {
  if (auto* s = dynamic_cast<StdMaterial*>(m)) return dynamic_cast<BitmapTexture*>(s->diffuse.get());
  if (auto* o = dynamic_cast<OtherMaterial*>(m)) return dynamic_cast<BitmapTexture*>(o->diffuse.get());
  return nullptr;
}

// The bitmap a face of material ID `id` shows.
MemoryBitmap* FaceImage(Material* m, int id) {
  if (auto* multi = dynamic_cast<MultiMaterial*>(m)) {
    if (multi->slots.empty()) return nullptr;
    // IDs past the last slot wrap around: with 3 slots, ID 4 takes slot 1. An empty slot gives a
    // null material, which Diffuse turns into no image.
    m = multi->slots[static_cast<std::size_t>(id) % multi->slots.size()].get();
  }
  BitmapTexture* t = Diffuse(m);
  return t ? t->bitmap() : nullptr;
}

void AddNode(SceneNode& node, bool target, int channel, RenderScene* out) {
  auto* geom = dynamic_cast<GeomObject*>(node.object());
  if (!geom) return;
  const Mesh& mesh = geom->mesh();
  const Matrix3 tm = node.GetObjectTM(0);
  const TVFace* mapFaces = mesh.mapFaces(channel);
  const Point3* mapVerts = mesh.mapVerts(channel);
  const int mapCount = mesh.getNumMapVerts(channel);
  for (int f = 0; f < mesh.getNumFaces(); ++f) {
    const Face& face = mesh.faces()[f];
    SceneTriangle t;
    bool ok = true;
    for (int c = 0; c < 3 && ok; ++c) {
      ok = static_cast<int>(face.v[c]) < mesh.getNumVerts();
      if (!ok) break;
      const Point3 w = tm.PointTransform(mesh.verts()[face.v[c]]);
      t.p[c][0] = w.x;
      t.p[c][1] = w.y;
      t.p[c][2] = w.z;
      t.uv[c][0] = t.uv[c][1] = 0;
      // Without the channel, or with a map index at or past mapCount, the corner stays at (0, 0)
      // and the face is kept.
      if (mapFaces && mapVerts && static_cast<int>(mapFaces[f].t[c]) < mapCount) {
        t.uv[c][0] = mapVerts[mapFaces[f].t[c]].x;
        t.uv[c][1] = mapVerts[mapFaces[f].t[c]].y;
      }
    }
    // Dropping the face before the material lookup keeps its image out of the texture list.
    if (!ok) continue;
    if (MemoryBitmap* image = FaceImage(node.material(), face.getMatID())) {
      auto it = std::find(out->textures.begin(), out->textures.end(), image);
      // The index is taken before push_back, which may invalidate `it`. For a new image `it` is
      // end(), so the distance equals the slot it is about to fill: 2 when two are stored.
      t.texture = static_cast<int>(it - out->textures.begin());
      if (it == out->textures.end()) out->textures.push_back(image);
    }
    t.fromTarget = target;
    out->triangles.push_back(t);
  }
}

}  // namespace

bool GatherScene(SceneNode& root, SceneNode* target, int channel, RenderScene* out, std::string* error) {
  // Built locally so that *out keeps its old content when there is nothing to render.
  RenderScene scene;
  std::function<void(SceneNode&)> visit = [&](SceneNode& n) {
    AddNode(n, &n == target, channel, &scene);
    for (int i = 0; i < n.childCount(); ++i) visit(*n.child(i));
  };
  visit(root);
  if (scene.triangles.empty()) {
    *error = "the scene has no face to render";
    return false;
  }
  for (int a = 0; a < 3; ++a) {
    // Starting from a real corner keeps the origin out of the bounds of a scene that lies away
    // from it.
    scene.lo[a] = scene.hi[a] = scene.triangles[0].p[0][a];
    for (const SceneTriangle& t : scene.triangles)
      for (const auto& p : t.p) {
        scene.lo[a] = std::min(scene.lo[a], p[a]);
        scene.hi[a] = std::max(scene.hi[a], p[a]);
      }
    scene.centre[a] = (scene.lo[a] + scene.hi[a]) / 2;
  }
  // Half the box diagonal: a 2 x 4 x 4 box has diagonal 6 and radius 3.
  scene.radius = 0.5 * std::sqrt((scene.hi[0] - scene.lo[0]) * (scene.hi[0] - scene.lo[0]) +
                                 (scene.hi[1] - scene.lo[1]) * (scene.hi[1] - scene.lo[1]) +
                                 (scene.hi[2] - scene.lo[2]) * (scene.hi[2] - scene.lo[2]));
  *out = std::move(scene);
  return true;
}

BMM_Color_64 SampleTexture(MemoryBitmap* texture, double u, double v) {
  if (!texture || texture->Width() == 0 || texture->Height() == 0) return {0x8000, 0x8000, 0x8000, 0xFFFF};
  const int w = texture->Width(), h = texture->Height();
  // The half texel puts sample points on texel centres: with w = 4, u = 0.125 gives x = 0, exactly
  // texel 0. At u = 0, x is -0.5, an even blend of texels 3 and 0 across the seam.
  const double x = u * w - 0.5, y = (1 - v) * h - 0.5;
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  // In C++ the remainder of a negative number is negative, hence the second step: for n = 4, -1
  // becomes -1 + 4 = 3.
  const auto wrap = [](long long i, int n) { return static_cast<int>(((i % n) + n) % n); };
  const int x0 = wrap(static_cast<long long>(fx), w), x1 = wrap(static_cast<long long>(fx) + 1, w);
  const int y0 = wrap(static_cast<long long>(fy), h), y1 = wrap(static_cast<long long>(fy) + 1, h);
  const BMM_Color_64 a = texture->At(x0, y0), b = texture->At(x1, y0), c = texture->At(x0, y1), d = texture->At(x1, y1);
  const auto mix = [&](WORD pa, WORD pb, WORD pc, WORD pd) {
    // Both weights lie in 0..1, so the blend stays between the four inputs and fits a WORD after
    // rounding.
    const double top = pa + (pb - pa) * ax, bottom = pc + (pd - pc) * ax;
    return static_cast<WORD>(std::lround(top + (bottom - top) * ay));
  };
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), 0xFFFF};
}

}  // namespace standalone
