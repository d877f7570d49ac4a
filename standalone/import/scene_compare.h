// For tests: the first difference between two scenes, down to the bits of every float —
// node names, order and transforms, objects, meshes with every map channel and the vertex
// selection, materials (and which nodes share one), textures with crop values and pixels.
#pragma once

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>

#include "standalone/runtime/scene.h"

namespace standalone::testing {

// Walks two scene trees in step and stops at the first place where they differ. Each check returns
// true to go on, or records a message through Fail and returns false, and that false unwinds the
// whole walk. where_ holds the path of the node being compared and becomes the prefix of the
// message. Materials and textures are paired up as they are met, so that a later meeting can be
// held against the first one. Neither the pairs nor the message is cleared, so an instance serves
// one comparison.
class SceneComparison {
 public:
  // Empty when the scenes below a and b (the roots themselves left out) are the same.
  std::string Difference(SceneNode& a, SceneNode& b) {
    where_ = "root";
    Children(a, b);
    return diff_;
  }

 private:
  // Compares raw bytes, not values: 0.0f and -0.0f differ, while two NaNs with the same bits are
  // equal. The test for n == 0 comes first because an empty array may have a null pointer, which
  // memcmp must not be given.
  template <typename T>
  static bool SameBytes(const T* a, const T* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0;
  }
  // The false result lets callers write "return Fail(...)" or "a == b || Fail(...)". A message
  // already recorded is kept, so the first difference is the one reported.
  bool Fail(const std::string& what) {
    if (diff_.empty()) diff_ = where_ + ": " + what;
    return false;
  }

  // Children are paired by index, so the same children in another order count as a difference.
  bool Children(SceneNode& a, SceneNode& b) {
    if (a.childCount() != b.childCount())
      return Fail(std::to_string(a.childCount()) + " children against " + std::to_string(b.childCount()));
    // Each child overwrites where_, so its path is built from this copy. After "root/Box#0" the
    // next child becomes "root/Lamp#1", not "root/Box#0/Lamp#1".
    const std::string parent = where_;
    for (int i = 0; i < a.childCount(); ++i) {
      where_ = parent + "/" + a.child(i)->name() + "#" + std::to_string(i);
      if (!Node(*a.child(i), *b.child(i))) return false;
    }
    where_ = parent;
    return true;
  }

  // Compares the node's own data before its children, so a difference in a parent is reported
  // ahead of any below it.
  bool Node(SceneNode& a, SceneNode& b) {
    if (a.name() != b.name()) return Fail("named \"" + a.name() + "\" against \"" + b.name() + "\"");
    for (int r = 0; r < 4; ++r) {
      const Point3 ra = a.transform().GetRow(r), rb = b.transform().GetRow(r);
      if (!SameBytes(&ra, &rb, 1)) return Fail("transform row " + std::to_string(r));
    }
    if (!Object(a.object(), b.object())) return false;
    if (!MaterialPair(a.material(), b.material())) return false;
    return Children(a, b);
  }

  bool Object(SceneObject* a, SceneObject* b) {
    // With a null on either side, a == b holds just when both are null, which counts as equal. The
    // same idiom serves materials, textures and images below.
    if (!a || !b) return a == b || Fail("object missing on one side");
    if (a->SuperClassID() != b->SuperClassID()) return Fail("objects of different classes");
    if (a->IsRenderable() != b->IsRenderable()) return Fail("renderable differs");
    auto* ga = dynamic_cast<GeomObject*>(a);
    auto* gb = dynamic_cast<GeomObject*>(b);
    // Two objects that are both not geometric give two null casts and pass here; their class and
    // renderable flag are then all that was compared.
    if (!ga || !gb) return ga == gb || Fail("geometric on one side only");
    return MeshPair(ga->mesh(), gb->mesh());
  }

  // The counts are compared first, because the loops below index both meshes with the counts of a.
  bool MeshPair(const Mesh& a, const Mesh& b) {
    if (a.getNumVerts() != b.getNumVerts())
      return Fail(std::to_string(a.getNumVerts()) + " vertices against " + std::to_string(b.getNumVerts()));
    if (a.getNumFaces() != b.getNumFaces())
      return Fail(std::to_string(a.getNumFaces()) + " faces against " + std::to_string(b.getNumFaces()));
    for (int v = 0; v < a.getNumVerts(); ++v)
      if (!SameBytes(&a.verts()[v], &b.verts()[v], 1)) return Fail("vertex " + std::to_string(v));
    for (int f = 0; f < a.getNumFaces(); ++f) {
      const Face &fa = a.faces()[f], &fb = b.faces()[f];
      if (!SameBytes(fa.v, fb.v, 3) || fa.flags != fb.flags || fa.smGroup != fb.smGroup)
        return Fail("face " + std::to_string(f) + " (corners, visibility or material ID)");
    }
    for (int v = 0; v < a.getNumVerts(); ++v)
      if (a.vertSel()[v] != b.vertSel()[v]) return Fail("selection of vertex " + std::to_string(v));
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch) {
      const std::string c = "channel " + std::to_string(ch);
      if (a.mapSupport(ch) != b.mapSupport(ch)) return Fail(c + " present on one side only");
      // Both sides agree on support at this point, so testing a is enough to skip an unused
      // channel.
      if (!a.mapSupport(ch)) continue;
      if (a.getNumMapVerts(ch) != b.getNumMapVerts(ch))
        return Fail(c + ": " + std::to_string(a.getNumMapVerts(ch)) + " map vertices against " +
                    std::to_string(b.getNumMapVerts(ch)));
      if (!SameBytes(a.mapVerts(ch), b.mapVerts(ch), static_cast<std::size_t>(a.getNumMapVerts(ch))))
        return Fail(c + ": map vertex values");
      // A channel can have map vertices without map faces, so the presence of the face array is
      // compared before its contents are read.
      if ((a.mapFaces(ch) == nullptr) != (b.mapFaces(ch) == nullptr))
        return Fail(c + ": map faces on one side only");
      // There is one map face per mesh face, so the face count, already known to be equal, is the
      // length of both arrays.
      if (a.mapFaces(ch) &&
          !SameBytes(a.mapFaces(ch), b.mapFaces(ch), static_cast<std::size_t>(a.getNumFaces())))
        return Fail(c + ": map faces");
    }
    return true;
  }

  bool MaterialPair(Material* a, Material* b) {
    if (!a || !b) return a == b || Fail("material on one side only");
    // Sharing: a material met before must meet the same partner again.
    auto [it, fresh] = materials_.emplace(a, b);
    // emplace leaves an existing entry alone, so it->second is the partner from the first meeting.
    // The pair is stored before the contents are compared, which also ends the recursion for a
    // material that contains itself.
    if (!fresh) return it->second == b || Fail("material \"" + a->name + "\" shared differently");
    // Once the dynamic types are equal, a cast that succeeds on a succeeds on b as well. That is
    // why the casts of b below are used without a null test.
    if (typeid(*a) != typeid(*b)) return Fail("materials of different classes");
    if (a->name != b->name) return Fail("material \"" + a->name + "\" against \"" + b->name + "\"");
    if (auto* ma = dynamic_cast<MultiMaterial*>(a)) {
      auto* mb = dynamic_cast<MultiMaterial*>(b);
      if (ma->slots.size() != mb->slots.size()) return Fail("multi/sub-object slot counts");
      // Empty slots are null pointers; MaterialPair accepts them when both sides are empty at the
      // same index.
      for (std::size_t i = 0; i < ma->slots.size(); ++i)
        if (!MaterialPair(ma->slots[i].get(), mb->slots[i].get())) return false;
      return true;
    }
    if (auto* sa = dynamic_cast<StdMaterial*>(a))
      return TexturePair(sa->diffuse.get(), dynamic_cast<StdMaterial*>(b)->diffuse.get());
    if (auto* oa = dynamic_cast<OtherMaterial*>(a)) {
      auto* ob = dynamic_cast<OtherMaterial*>(b);
      if (!(oa->ClassID() == ob->ClassID())) return Fail("material class IDs");
      return TexturePair(oa->diffuse.get(), ob->diffuse.get());
    }
    // For any other material class, the type and the name are all that is compared.
    return true;
  }

  bool TexturePair(Texture* a, Texture* b) {
    if (!a || !b) return a == b || Fail("texture on one side only");
    auto [it, fresh] = textures_.emplace(a, b);
    if (!fresh) return it->second == b || Fail("texture shared differently");
    if (!(a->ClassID() == b->ClassID()) || a->GetUVWSource() != b->GetUVWSource() ||
        a->GetMapChannel() != b->GetMapChannel())
      return Fail("texture class, UVW source or channel");
    auto* ba = dynamic_cast<BitmapTexture*>(a);
    auto* bb = dynamic_cast<BitmapTexture*>(b);
    if (!ba || !bb) return ba == bb || Fail("bitmap texture on one side only");
    if (ba->imagePath != bb->imagePath)
      return Fail("image \"" + ba->imagePath + "\" against \"" + bb->imagePath + "\"");
    ParamBlock *pa = ba->paramBlock(), *pb = bb->paramBlock();
    if ((pa == nullptr) != (pb == nullptr)) return Fail("crop block on one side only");
    // The sizes are compared first so that SameBytes reads no further than either array reaches.
    if (pa && (pa->values().size() != pb->values().size() ||
               !SameBytes(pa->values().data(), pb->values().data(), pa->values().size())))
      return Fail("crop values");
    MemoryBitmap *ia = ba->bitmap(), *ib = bb->bitmap();
    if (!ia || !ib) return ia == ib || Fail("image of \"" + ba->imagePath + "\" on one side only");
    if (ia->Width() != ib->Width() || ia->Height() != ib->Height()) return Fail("image sizes");
    // The width is widened before the multiplication, so the pixel count of a large image is not
    // computed in int.
    if (!SameBytes(ia->pixels(), ib->pixels(), static_cast<std::size_t>(ia->Width()) * ia->Height()))
      return Fail("image pixels");
    return true;
  }

  std::string where_, diff_;
  // Keys come from the first scene and values from the second.
  std::map<Material*, Material*> materials_;
  std::map<Texture*, Texture*> textures_;
};

// The first difference between the scenes below a and b, or "" when they are the same.
inline std::string SceneDifference(SceneNode& a, SceneNode& b) { return SceneComparison().Difference(a, b); }

}  // namespace standalone::testing
