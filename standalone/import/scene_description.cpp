// Walking the scene graph into plain descriptions, and printing them.
#include "standalone/import/scene_description.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace standalone {
namespace {

// Copies what the text needs out of the texture, so the description holds no pointer into the
// scene. The bitmap flag follows the class ID, while path, image size and crop follow the C++
// type; another texture class keeps the defaults for those.
TextureDescription DescribeTexture(Texmap& t) {
  TextureDescription d;
  d.classId = t.ClassID();
  d.bitmap = d.classId == BITMAP_TEXTURE_CLASS_ID;
  d.uvwSource = t.GetUVWSource();
  d.channel = t.GetMapChannel();
  if (auto* bt = dynamic_cast<BitmapTexture*>(&t)) {
    d.imagePath = bt->imagePath;
    if (MemoryBitmap* b = bt->bitmap()) {
      d.imageFound = true;
      d.imageWidth = b->Width();
      d.imageHeight = b->Height();
    }
    // A texture whose parameter block was removed keeps hasCrop false, and FormatTexture then
    // prints "no parameter block" instead of a crop.
    if (ParamBlock* block = bt->paramBlock()) {
      d.hasCrop = true;
      for (int i = 0; i < 4; ++i) {
        Interval valid;
        float value = d.crop[i];
        // The value is taken over only when the block answers for time 0; otherwise the default
        // crop entry (0, 0, 1, 1) stays.
        if (block->GetValue(i, 0, value, valid, 0)) d.crop[i] = value;
      }
    }
  }
  return d;
}

// A null material gives Kind::Empty, which is how an empty slot reaches the text. The depth
// argument counts nested multi/sub-object levels: at depth 16 the slots are no longer followed, so
// such a material is listed with 0 slots.
MaterialDescription DescribeMaterial(Mtl* m, int depth) {
  MaterialDescription d;
  if (!m) return d;
  d.classId = m->ClassID();
  if (auto* named = dynamic_cast<Material*>(m)) d.name = named->name;
  if (auto* multi = dynamic_cast<MultiMaterial*>(m)) d.projection = multi->projection;
  if (d.classId == STANDARD_MATERIAL_CLASS_ID) d.kind = MaterialDescription::Kind::Standard;
  else if (d.classId == MULTI_MATERIAL_CLASS_ID) d.kind = MaterialDescription::Kind::Multi;
  else d.kind = MaterialDescription::Kind::Other;
  // Asked through the Mtl interface, so the diffuse map of a class of Kind::Other is described
  // too.
  if (Texmap* t = m->GetSubTexmap(1)) {
    d.hasDiffuse = true;
    d.diffuse = DescribeTexture(*t);
  }
  // Depth bound: a material graph built by code could contain itself.
  if (d.kind == MaterialDescription::Kind::Multi && depth < 16)
    for (int i = 0; i < m->NumSubMtls(); ++i) d.slots.push_back(DescribeMaterial(m->GetSubMtl(i), depth + 1));
  return d;
}

// The hex setting stays on the stream for both parts; the local stream keeps it away from the
// caller's output.
std::string ClassText(const Class_ID& id) {
  std::ostringstream s;
  s << "(0x" << std::hex << id.PartA() << ", 0x" << id.PartB() << ")";
  return s.str();
}

std::string ObjectKind(const NodeDescription& n) {
  switch (n.superClass) {
    case 0: return "no object";
    case GEOMOBJECT_CLASS_ID: return "geometry";
    case CAMERA_CLASS_ID: return "camera";
    case LIGHT_CLASS_ID: return "light";
    case HELPER_CLASS_ID: return "helper";
    default: {
      std::ostringstream s;
      s << "object of superclass 0x" << std::hex << n.superClass;
      return s.str();
    }
  }
}

// Writes a fragment without a line end, since FormatMaterial finishes the line.
void FormatTexture(std::ostream& out, const TextureDescription& t) {
  if (!t.bitmap) {
    out << "texture of class " << ClassText(t.classId);
    return;
  }
  out << "bitmap, " << (t.uvwSource == 0 ? "explicit" : "UVW source " + std::to_string(t.uvwSource))
      << ", channel " << t.channel;
  // The crop is printed when it differs from the whole image: 0.5 0 1 1 appears, 0 0 1 1 does not.
  // Exact comparison works because the defaults are stored as exactly these values.
  if (t.hasCrop && (t.crop[0] != 0 || t.crop[1] != 0 || t.crop[2] != 1 || t.crop[3] != 1))
    out << ", crop " << t.crop[0] << " " << t.crop[1] << " " << t.crop[2] << " " << t.crop[3];
  if (!t.hasCrop) out << ", no parameter block";
  // Three cases: an image in memory, a path without an image, and no path at all. The second also
  // covers a file that was located but gave no bitmap.
  if (t.imageFound) out << ", image " << t.imagePath << " (" << t.imageWidth << " x " << t.imageHeight << ")";
  else if (!t.imagePath.empty()) out << ", image " << t.imagePath << " NOT FOUND";
  else out << ", no image";
}

// A channel's counts and the UV bounds of its map faces' corners.
ChannelDescription DescribeChannel(const Mesh& mesh, int ch) {
  // The initializers follow the member order channel, mapVerts, mapFaces. Map faces run parallel
  // to the mesh's faces, so their count is the face count, or 0 when the channel has no face
  // array.
  ChannelDescription c{ch, mesh.getNumMapVerts(ch), mesh.mapFaces(ch) ? mesh.getNumFaces() : 0};
  const TVFace* faces = mesh.mapFaces(ch);
  const Point3* verts = mesh.mapVerts(ch);
  if (!faces || !verts) return c;
  for (int f = 0; f < mesh.getNumFaces(); ++f)
    for (int k = 0; k < 3; ++k) {
      // A corner that points past the map vertices is left out, so verts is not read beyond its
      // end.
      if (faces[f].t[k] >= static_cast<DWORD>(c.mapVerts)) continue;
      const Point3& p = verts[faces[f].t[k]];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      // The first finite corner seeds both ends of the range. Starting from the zero defaults
      // instead would turn a u range of 2 to 3 into 0 to 3.
      if (!c.hasBounds) c.minU = c.maxU = p.x, c.minV = c.maxV = p.y, c.hasBounds = true;
      c.minU = std::min(c.minU, p.x), c.maxU = std::max(c.maxU, p.x);
      c.minV = std::min(c.minV, p.y), c.maxV = std::max(c.maxV, p.y);
    }
  return c;
}

// Continues a line the caller has begun ("material: " or "slot 2: ") and ends it; the indent
// applies to the slot lines below. The recursive call passes no slotFaces, so slots of a nested
// multi/sub-object material show no face counts.
void FormatMaterial(std::ostream& out, const MaterialDescription& m, const std::string& indent,
                    const std::vector<int>* slotFaces = nullptr) {
  const std::string name = m.name.empty() ? "" : " \"" + m.name + "\"";
  switch (m.kind) {
    case MaterialDescription::Kind::Empty: out << "empty\n"; return;
    case MaterialDescription::Kind::Standard: out << "standard" << name; break;
    case MaterialDescription::Kind::Multi:
      out << (m.projection ? "projection rig (multi/sub-object)" : "multi/sub-object") << name << ", " << m.slots.size()
          << " slots";
      break;
    case MaterialDescription::Kind::Other: out << "class " << ClassText(m.classId) << name; break;
  }
  if (m.hasDiffuse) {
    out << ", diffuse ";
    FormatTexture(out, m.diffuse);
  } else if (m.kind != MaterialDescription::Kind::Multi) {
    out << ", no diffuse map";
  }
  out << "\n";
  for (std::size_t i = 0; i < m.slots.size(); ++i) {
    out << indent << "slot " << i + 1;
    // The size check covers a node without geometry, where slotFaces is empty although the
    // material has slots.
    if (slotFaces && i < slotFaces->size()) out << " (" << (*slotFaces)[i] << ((*slotFaces)[i] == 1 ? " face)" : " faces)");
    out << ": ";
    FormatMaterial(out, m.slots[i], indent + "  ");
  }
}

}  // namespace

SceneDescription DescribeScene(SceneNode& root) {
  SceneDescription out;
  // A std::function, because the lambda has to call itself for the children.
  std::function<void(SceneNode&, int)> walk = [&](SceneNode& node, int depth) {
    for (int i = 0; i < node.childCount(); ++i) {
      SceneNode& child = *node.child(i);
      NodeDescription d;
      d.name = child.name();
      d.depth = depth;
      if (SceneObject* object = child.object()) {
        d.superClass = object->SuperClassID();
        d.renderable = object->IsRenderable() != 0;
        if (auto* geom = dynamic_cast<GeomObject*>(object)) {
          d.geometric = true;
          const Mesh& mesh = geom->mesh();
          d.verts = mesh.getNumVerts();
          d.faces = mesh.getNumFaces();
          for (int v = 0; v < d.verts; ++v) d.selectedVerts += mesh.vertSel()[v];
          for (int ch = 0; ch < MAX_MESHMAPS; ++ch)
            if (mesh.mapSupport(ch)) d.channels.push_back(DescribeChannel(mesh, ch));
        }
      }
      if (Material* m = child.material()) {
        d.hasMaterial = true;
        d.material = DescribeMaterial(m, 0);
        auto* geom = dynamic_cast<GeomObject*>(child.object());
        // The check for empty slots also keeps the modulo below from dividing by zero.
        if (geom && d.material.kind == MaterialDescription::Kind::Multi && !d.material.slots.empty()) {
          d.slotFaces.assign(d.material.slots.size(), 0);
          const Mesh& mesh = geom->mesh();
          // Material IDs beyond the slot count wrap around: with 7 slots, ID 9 counts for index 2,
          // which is slot 3.
          for (int f = 0; f < mesh.getNumFaces(); ++f) ++d.slotFaces[mesh.faces()[f].getMatID() % d.slotFaces.size()];
        }
      }
      // Stored before the children are walked, which puts parents ahead of them; d is moved from
      // here on and must not be read again.
      out.nodes.push_back(std::move(d));
      walk(child, depth + 1);
    }
  };
  walk(root, 1);
  return out;
}

std::string FormatSceneDescription(const SceneDescription& description) {
  std::ostringstream out;
  for (const NodeDescription& n : description.nodes) {
    // Needs a depth of at least 1, as DescribeScene gives: depth 1 has no indent, depth 3 has four
    // spaces. Depth 0 would turn into a huge unsigned length.
    const std::string indent(static_cast<std::size_t>(2 * (n.depth - 1)), ' ');
    out << indent << n.name << " (" << ObjectKind(n);
    if (n.geometric) {
      out << ", " << n.faces << " faces, " << n.verts << " vertices";
      if (n.selectedVerts > 0) out << ", " << n.selectedVerts << " selected";
      if (!n.renderable) out << ", not renderable";
    }
    out << ")\n";
    for (const ChannelDescription& c : n.channels) {
      out << indent << "  channel " << c.channel << ": " << c.mapVerts << " map vertices, ";
      if (c.mapFaces > 0) out << c.mapFaces << " map faces";
      else out << "no map faces";
      if (c.hasBounds) out << ", u " << c.minU << " to " << c.maxU << ", v " << c.minV << " to " << c.maxV;
      out << "\n";
    }
    if (n.hasMaterial) {
      out << indent << "  material: ";
      FormatMaterial(out, n.material, indent + "    ", &n.slotFaces);
    }
  }
  return out.str();
}

}  // namespace standalone
