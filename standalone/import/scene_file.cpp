// The Maploom scene-file reader: validates every element while building the nodes, and
// names the file and the element in every complaint.
#include "standalone/import/scene_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "standalone/import/json_value.h"
#include "standalone/import/model_import.h"
#include "standalone/import/planar_projection.h"
#include "standalone/import/texture_image.h"
#include "standalone/import/texture_cache.h"
#include "standalone/import/texture_path.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace standalone {
namespace {

// JSON nesting deeper than this is refused while parsing (node trees nest two levels a node).
constexpr std::size_t kMaxJsonDepth = 256;
// Mesh counts are ints, so list sizes are compared with this limit before they are cast down.
constexpr long long kMaxCount = 0x7FFFFFFF;

// Two numbers are accepted for map vertices, where the third is then 0: [0.5, 0.25] becomes (0.5,
// 0.25, 0). Here and throughout the reader, the code after a Fail relies on Fail throwing rather
// than returning.
Point3 ReadPoint(const JsonValue& v, bool allowTwo) {
  const std::size_t n = v.ArraySize();
  if (n != 3 && !(allowTwo && n == 2)) v.Fail(std::string("expected ") + (allowTwo ? "2 or 3" : "3") + " numbers, found " + std::to_string(n));
  return Point3(v[0].Float(), v[1].Float(), n == 3 ? v[2].Float() : 0.0f);
}

// The matrix is for row vectors: 90 degrees about z (axis 2) makes row 0 about (0, 1, 0), so the x
// axis turns onto the y axis. Only the two rows that change are set; the axis's own row and the
// translation rely on a default Matrix3 being the identity.
Matrix3 Rotation(int axis, double degrees) {
  const double r = degrees * 3.14159265358979323846 / 180.0;
  const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
  Matrix3 m;
  if (axis == 0) { m.SetRow(1, {0, c, s}); m.SetRow(2, {0, -s, c}); }
  if (axis == 1) { m.SetRow(0, {c, 0, -s}); m.SetRow(2, {s, 0, c}); }
  if (axis == 2) { m.SetRow(0, {c, s, 0}); m.SetRow(1, {-s, c, 0}); }
  return m;
}

// Reads either a flat array of matrix rows or an object with "scale", "rotate" and "translate".
// Each key may be missing, and its part then has no effect.
Matrix3 ReadTransform(const JsonValue& v) {
  Matrix3 m;
  if (v.json().is_array()) {
    // Rows of the row-vector transform: x axis, y axis, z axis, translation (each 3 numbers,
    // or 4 with the fourth column 0, 0, 0, 1 ignored).
    const std::size_t n = v.ArraySize();
    if (n != 12 && n != 16) v.Fail("expected 12 or 16 numbers, found " + std::to_string(n));
    // The distance between row starts: the translation begins at index 9 of 12 numbers, or at
    // index 12 of 16.
    const std::size_t stride = n / 4;
    for (int r = 0; r < 4; ++r) {
      const std::size_t at = static_cast<std::size_t>(r) * stride;
      m.SetRow(r, Point3(v[at].Float(), v[at + 1].Float(), v[at + 2].Float()));
      // The value is dropped, but reading it still checks that a number stands there.
      if (stride == 4) v[at + 3].Float();
    }
    return m;
  }
  v.ExpectObject();
  // Scale, then rotations about x, y and z (degrees) in that order, then translation.
  if (v.Has("scale")) {
    const JsonValue s = v["scale"];
    // A single number scales all three axes alike.
    const Point3 k = s.json().is_number() ? Point3(s.Float(), s.Float(), s.Float()) : ReadPoint(s, false);
    m.SetRow(0, {k.x, 0, 0});
    m.SetRow(1, {0, k.y, 0});
    m.SetRow(2, {0, 0, k.z});
  }
  if (v.Has("rotate")) {
    const Point3 r = ReadPoint(v["rotate"], false);
    // With row vectors the leftmost factor acts first, so the order of this product matters. With
    // scale [2, 1, 1] and rotate [0, 0, 90], the point (1, 0, 0) goes to (2, 0, 0) and then to
    // about (0, 2, 0).
    m = m * Rotation(0, r.x) * Rotation(1, r.y) * Rotation(2, r.z);
  }
  // Written straight into the translation row after the product, so the offset is neither scaled
  // nor rotated.
  if (v.Has("translate")) m.SetTrans(ReadPoint(v["translate"], false));
  return m;
}

Class_ID ReadClassId(const JsonValue& v) {
  if (v.ArraySize() != 2) v.Fail("expected two numbers [partA, partB]");
  // Each part is held to 32 unsigned bits, so the cast loses nothing even where unsigned long is
  // 32 bits wide.
  return Class_ID(static_cast<unsigned long>(v[0].Int(0, 0xFFFFFFFFll)), static_cast<unsigned long>(v[1].Int(0, 0xFFFFFFFFll)));
}

// Reads one parsed document. Nodes are attached to the root as they are read, and the first
// complaint leaves by exception, so a failed read leaves a partial tree that LoadSceneFile takes
// down again. The document is held by reference and must outlive the reader.
class SceneFileReader {
 public:
  // folder_ is built from path_, not from the moved-from parameter; this needs path_ to stay
  // declared before folder_.
  SceneFileReader(std::string path, const json& document, ImportReport* report)
      : path_(std::move(path)), folder_(fs::path(path_).parent_path()), document_(document), report_(report) {}

  void Read(SceneNode& root) {
    const JsonValue top(document_, path_, "");
    top.ExpectObject();
    // Checks the container alone. The materials in it are read when a node or another material
    // first names them.
    if (top.Has("materials")) top["materials"].ExpectObject();
    if (!top.Has("nodes")) top.Fail("\"nodes\" is missing: a scene file lists its nodes in \"nodes\": [...]");
    const JsonValue nodes = top["nodes"];
    for (std::size_t i = 0, n = nodes.ArraySize(); i < n; ++i) ReadNode(nodes[i], root);
  }

 private:
  // Handles one node and then its children. The steps are ordered: the object and its mesh must
  // exist before "renderable", "selection" and "planarChannels" can act on them. Recursion is
  // bounded because the parse has already limited the nesting.
  void ReadNode(const JsonValue& v, SceneNode& parent) {
    v.ExpectObject();
    const std::string name = v.Has("name") ? v["name"].String() : "Node";
    SceneNode* node = parent.AddChild(name);
    ++report_->nodes;
    if (v.Has("transform")) node->SetTransform(ReadTransform(v["transform"]));

    const bool hasMesh = v.Has("mesh"), hasModel = v.Has("model");
    if (hasMesh && hasModel) v.Fail("a node has either \"mesh\" or \"model\", not both");
    // Without "object" the kind follows from the content: a mesh or model makes it geometry, and a
    // bare group node becomes a helper.
    std::string kind = v.Has("object") ? v["object"].String() : (hasMesh || hasModel ? "geometry" : "helper");
    bool merge = v.Has("merge") ? v["merge"].Bool() : true;

    // The inferred kind is geometry whenever there is a mesh or model, so a mismatch means that
    // "object" was given and can be named in the complaint.
    if ((hasMesh || hasModel) && kind != "geometry")
      v["object"].Fail("a node with a mesh or a model is \"geometry\", not \"" + kind + "\"");
    // Stays null for plain objects and for a model kept as separate nodes. The checks further down
    // use that to refuse keys that need one mesh.
    Mesh* mesh = nullptr;
    if (hasMesh) {
      auto object = std::make_shared<GeomObject>(ReadMesh(v["mesh"]));
      mesh = &object->mesh();
      node->SetObject(object);
      ++report_->geometricNodes;
      report_->faces += mesh->getNumFaces();
    } else if (hasModel) {
      const JsonValue modelValue = v["model"];
      const std::string modelPath = ResolveFile(modelValue);
      std::string error;
      if (merge) {
        // Remembers how many warnings came before this model, so that forgetting its missing
        // images leaves those of earlier nodes alone.
        const std::size_t mark = report_->warnings.size();
        if (!ImportModelMerged(modelPath, *node, report_, &error)) modelValue.Fail(error);
        // The scene's material stands in for the model's: the model's missing images (an
        // MD2 that names no skin) leave nothing empty.
        if (v.Has("material")) report_->ForgetMissingImagesSince(mark);
        // The unchecked cast relies on a successful merged import having put a GeomObject on this
        // node.
        mesh = &static_cast<GeomObject*>(node->object())->mesh();
      } else {
        // With "merge": false there is no single mesh or material on this node for these keys to
        // apply to, so they are refused before the import.
        for (const char* key : {"material", "selection", "planarChannels"})
          if (v.Has(key)) v[key].Fail("needs \"merge\": true (the model's nodes are kept apart)");
        // The scene's node becomes a helper, and the model's own nodes are imported below it.
        node->SetObject(std::make_shared<PlainObject>(HELPER_CLASS_ID));
        if (!ImportModelNodes(modelPath, *node, report_, &error)) modelValue.Fail(error);
      }
    } else if (kind == "camera" || kind == "light" || kind == "helper") {
      node->SetObject(std::make_shared<PlainObject>(kind == "camera"  ? CAMERA_CLASS_ID
                                                    : kind == "light" ? LIGHT_CLASS_ID
                                                                      : HELPER_CLASS_ID));
    } else if (kind == "geometry") {
      // Reached when "object" says geometry outright but there is nothing to build it from.
      v.Fail("\"object\": \"geometry\" needs a \"mesh\" or a \"model\"");
    } else {
      v["object"].Fail("unknown object kind \"" + kind + "\" (geometry, camera, light or helper)");
    }

    if (v.Has("renderable")) {
      auto* geom = dynamic_cast<GeomObject*>(node->object());
      // Also refuses a model with "merge": false, since its node holds a helper.
      if (!geom) v["renderable"].Fail("only a node with a mesh or a model can be made unrenderable");
      geom->SetRenderable(v["renderable"].Bool());
    }
    for (const char* key : {"selection", "planarChannels"})
      if (v.Has(key) && !mesh) v[key].Fail("needs a node with a mesh or a model");
    if (mesh && v.Has("selection")) ReadSelection(v["selection"], *mesh);
    if (mesh && v.Has("planarChannels")) ReadPlanarChannels(v["planarChannels"], *mesh);
    if (v.Has("material")) node->SetMaterial(ReadMaterial(v["material"], 0));

    // Read last, so children from the scene file come after the nodes an unmerged model has added.
    if (v.Has("children")) {
      const JsonValue children = v["children"];
      for (std::size_t i = 0, n = children.ArraySize(); i < n; ++i) ReadNode(children[i], *node);
    }
  }

  // A relative name counts from the scene file's folder, not from the working directory. The
  // error_code overload does not throw on a file system error; such a path is reported as no such
  // file.
  std::string ResolveFile(const JsonValue& v) const {
    const std::string named = v.String();
    if (named.empty()) v.Fail("empty file name");
    const fs::path p = fs::path(named).is_absolute() ? fs::path(named) : folder_ / named;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) v.Fail("no such file: " + p.string());
    return p.string();
  }

  // The order is fixed by the checks: face corners are tested against the vertex count, and
  // channels against the face count, so vertices come first, then faces, then channels.
  Mesh ReadMesh(const JsonValue& v) {
    v.ExpectObject();
    Mesh mesh;
    const JsonValue verts = v["vertices"];
    const std::size_t nv = verts.ArraySize();
    if (static_cast<long long>(nv) > kMaxCount) verts.Fail("too many vertices");
    mesh.setNumVerts(static_cast<int>(nv));
    for (std::size_t i = 0; i < nv; ++i) mesh.verts()[i] = ReadPoint(verts[i], false);

    const JsonValue faces = v["faces"];
    const std::size_t nf = faces.ArraySize();
    if (static_cast<long long>(nf) > kMaxCount) faces.Fail("too many faces");
    mesh.setNumFaces(static_cast<int>(nf));
    for (std::size_t f = 0; f < nf; ++f) {
      const JsonValue face = faces[f];
      Face& out = mesh.faces()[f];
      // A face is [a, b, c] or {"v": [a, b, c], "edges": [1, 1, 0], "matId": 2}.
      const JsonValue corners = face.json().is_object() ? face["v"] : face;
      ReadTriangle(corners, nv, "vertex", "vertices", out.v);
      // All three sides are visible unless "edges" says otherwise.
      out.flags = EDGE_ALL;
      if (face.json().is_object()) {
        if (face.Has("edges")) {
          const JsonValue edges = face["edges"];
          if (edges.ArraySize() != 3) edges.Fail("expected 3 flags for the sides v0-v1, v1-v2, v2-v0");
          // Cleared so that the flags build up from nothing: side s sets bit s, so the first two
          // sides visible and the third hidden gives 3.
          out.flags = 0;
          for (std::size_t s = 0; s < 3; ++s)
            if (edges[s].Bool()) out.flags |= DWORD{1} << s;
        }
        // The range is that of a WORD, so the cast cannot change the ID.
        if (face.Has("matId")) out.setMatID(static_cast<WORD>(face["matId"].Int(0, 0xFFFF, "material ID")));
      } else if (!face.json().is_array()) {
        face.Fail("expected [a, b, c] or an object with \"v\", found " + face.TypeName());
      }
    }

    if (v.Has("channels")) {
      const JsonValue channels = v["channels"];
      channels.ExpectObject();
      for (const auto& item : channels.json().items()) {
        const JsonValue channel = channels.Member(item.key());
        int ch = -1;
        const std::string& key = item.key();
        // One or two digits keep std::stoi from throwing or overflowing. "07" reads as 7, while
        // "100", "-1" and "uv" leave ch at -1 and are refused below.
        if (!key.empty() && key.size() <= 2 && key.find_first_not_of("0123456789") == std::string::npos) ch = std::stoi(key);
        if (ch < 0 || ch >= MAX_MESHMAPS) channel.Fail("channel key must be a number from 0 to 99");
        ReadChannel(channel, ch, mesh);
      }
    }
    if (v.Has("selection")) ReadSelection(v["selection"], mesh);
    return mesh;
  }

  // Three indices below `count` into out.
  static void ReadTriangle(const JsonValue& v, std::size_t count, const char* one, const char* many, DWORD out[3]) {
    // Shared by faces and map faces; the two nouns make the complaint speak of vertices or map
    // vertices.
    if (v.ArraySize() != 3) v.Fail("expected 3 " + std::string(many) + " indices, found " + std::to_string(v.json().size()));
    for (std::size_t c = 0; c < 3; ++c) {
      const JsonValue index = v[c];
      if (!index.json().is_number()) index.Fail("expected an index, found " + index.TypeName());
      // The full range is allowed here so that an index out of bounds reaches the check below,
      // whose message also tells how many elements there are.
      const long long i = index.Int(std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
      // The index must be below count: with 3 vertices, 2 passes and 3 fails. Negative values are
      // caught before the cast to unsigned.
      if (i < 0 || static_cast<unsigned long long>(i) >= count)
        index.Fail(std::string(one) + " " + std::to_string(i) + " out of range (" + std::to_string(count) + " " + many + ")");
      out[c] = static_cast<DWORD>(i);
    }
  }

  void ReadChannel(const JsonValue& v, int ch, Mesh& mesh) {
    v.ExpectObject();
    const JsonValue verts = v["verts"];
    const std::size_t nv = verts.ArraySize();
    if (static_cast<long long>(nv) > kMaxCount) verts.Fail("too many map vertices");
    // Without "faces" the channel has map vertices only, no map faces.
    const bool withFaces = v.Has("faces");
    // Support has to be switched on, and the map vertices sized, before mapVerts(ch) is written
    // to.
    mesh.setMapSupport(ch, true, withFaces);
    mesh.setNumMapVerts(ch, static_cast<int>(nv));
    for (std::size_t i = 0; i < nv; ++i) mesh.mapVerts(ch)[i] = ReadPoint(verts[i], true);
    if (!withFaces) return;
    const JsonValue faces = v["faces"];
    const std::size_t nf = faces.ArraySize();
    // Map face f belongs to mesh face f, so the two lists must have the same length.
    if (nf != static_cast<std::size_t>(mesh.getNumFaces()))
      faces.Fail("expected one map face per face (" + std::to_string(mesh.getNumFaces()) + "), found " + std::to_string(nf));
    TVFace* mf = mesh.mapFaces(ch);
    // The corners index this channel's own map vertices, not the mesh's vertices. A channel may
    // therefore have more of them, as when UV seams split a vertex.
    for (std::size_t f = 0; f < nf; ++f) ReadTriangle(faces[f], nv, "map vertex", "map vertices", mf[f].t);
  }

  static void ReadSelection(const JsonValue& v, Mesh& mesh) {
    const std::size_t n = v.ArraySize();
    // The bit array must match the vertex count before bits are set. An index listed twice sets
    // the same bit again, and an empty list adds no vertex.
    mesh.vertSel().SetSize(mesh.getNumVerts());
    for (std::size_t i = 0; i < n; ++i) {
      const JsonValue index = v[i];
      const long long k = index.Int(std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
      if (k < 0 || k >= mesh.getNumVerts())
        index.Fail("vertex " + std::to_string(k) + " out of range (" + std::to_string(mesh.getNumVerts()) + " vertices)");
      mesh.vertSel().Set(static_cast<int>(k));
    }
  }

  static void ReadPlanarChannels(const JsonValue& v, Mesh& mesh) {
    // Entries are applied in list order, and each one is checked just before its channel is
    // filled.
    for (std::size_t i = 0, n = v.ArraySize(); i < n; ++i) {
      const JsonValue item = v[i];
      item.ExpectObject();
      const int ch = static_cast<int>(item["channel"].Int(0, MAX_MESHMAPS - 1, "channel"));
      const std::string name = item["axis"].String();
      ProjectionAxis axis;
      if (!ParseProjectionAxis(name, &axis)) item["axis"].Fail("unknown axis \"" + name + "\" (+x, -x, +y, -y, +z or -z)");
      FillPlanarChannel(mesh, ch, axis);
    }
  }

  // A material, or the name of one in the top-level "materials".
  std::shared_ptr<Material> ReadMaterial(const JsonValue& v, int depth) {
    // Slots, projection sides and named references each add a level, so the limit covers chains
    // through "materials" as well as inline nesting.
    if (depth > 64) v.Fail("materials nested too deeply");
    if (v.json().is_string()) return LibraryMaterial(v, depth);
    v.ExpectObject();
    const std::string type = v["type"].String();
    std::shared_ptr<Material> out;
    if (type == "standard") {
      auto m = std::make_shared<StdMaterial>();
      if (v.Has("diffuse")) m->diffuse = ReadTexture(v["diffuse"]);
      out = m;
    } else if (type == "multi") {
      auto m = std::make_shared<MultiMaterial>();
      const JsonValue slots = v["slots"];
      // A null slot is kept as a null pointer instead of being skipped, because dropping it would
      // shift the later slots and with them the faces they serve.
      for (std::size_t i = 0, n = slots.ArraySize(); i < n; ++i)
        m->slots.push_back(slots[i].json().is_null() ? nullptr : ReadMaterial(slots[i], depth + 1));
      out = m;
    } else if (type == "projection") {
      out = ReadProjection(v, depth);
    } else if (type == "other") {
      auto m = std::make_shared<OtherMaterial>(ReadClassId(v["classId"]));
      if (v.Has("diffuse")) m->diffuse = ReadTexture(v["diffuse"]);
      out = m;
    } else {
      v["type"].Fail("unknown material type \"" + type + "\" (standard, multi, projection or other)");
    }
    // Applies to every material type. A library material that still has no name after this gets
    // its key as name in LibraryMaterial.
    if (v.Has("name")) out->name = v["name"].String();
    return out;
  }

  // A projection rig: a multi/sub-object material whose sub-materials 2 to 7 are the photos
  // of the six sides, named by the side they face; "fallback" is sub-material 1. A side is a
  // MATERIAL, or a bitmap TEXTURE that becomes a standard material's diffuse map.
  std::shared_ptr<Material> ReadProjection(const JsonValue& v, int depth) {
    // The numbers are sub-material numbers counted from 1, so "+x" with 2 is stored at index 1 of
    // the slots.
    static const std::pair<const char*, int> kSides[] = {{"+x", 2}, {"-x", 3}, {"-z", 4},
                                                         {"+z", 5}, {"-y", 6}, {"+y", 7}};
    auto m = std::make_shared<MultiMaterial>();
    m->projection = true;
    // All seven slots exist from the start. A side left out stays null, and the slot count that
    // material IDs wrap around does not depend on which sides are given.
    m->slots.resize(7);
    if (v.Has("fallback")) m->slots[0] = ReadMaterial(v["fallback"], depth + 1);
    if (!v.Has("sides")) return m;
    const JsonValue sides = v["sides"];
    sides.ExpectObject();
    for (const auto& item : sides.json().items()) {
      const JsonValue side = sides.Member(item.key());
      // 0 is no valid side number and marks a key that matched none of the names.
      int slot = 0;
      for (const auto& [name, n] : kSides)
        if (item.key() == name) slot = n;
      if (slot == 0) side.Fail("unknown side \"" + item.key() + "\" (+x, -x, +y, -y, +z or -z)");
      std::shared_ptr<Material> sub;
      // Each test guards the next. A side that is a string names a library material, and one whose
      // "type" is missing or not a string goes to ReadMaterial, which makes the complaint.
      if (side.json().is_object() && side.Has("type") && side["type"].json().is_string() &&
          side["type"].String() == "bitmap") {
        auto standard = std::make_shared<StdMaterial>();
        standard->diffuse = ReadTexture(side);
        standard->name = item.key();
        sub = standard;
      } else {
        sub = ReadMaterial(side, depth + 1);
      }
      m->slots[static_cast<std::size_t>(slot - 1)] = sub;
    }
    return m;
  }

  // Each name is read once and then handed out from library_, so nodes that use the same name
  // share one material object, textures included.
  std::shared_ptr<Material> LibraryMaterial(const JsonValue& v, int depth) {
    const std::string name = v.String();
    if (auto it = library_.find(name); it != library_.end()) return it->second;
    const JsonValue top(document_, path_, "");
    if (!top.Has("materials") || !top["materials"].json().contains(name))
      v.Fail("no material \"" + name + "\" in \"materials\"");
    // A name that is already being read further up the call chain means a cycle, such as A with a
    // slot naming B and B with a slot naming A. Without this the two would call each other until
    // the depth limit stopped them.
    if (!resolving_.insert(name).second) v.Fail("material \"" + name + "\" contains itself");
    std::shared_ptr<Material> m = ReadMaterial(top["materials"].Member(name), depth + 1);
    if (m->name.empty()) m->name = name;
    // Taken out once the material is complete, so other materials may name it too. After an
    // exception the entry remains, which does not matter because the reader is discarded.
    resolving_.erase(name);
    library_[name] = m;
    return m;
  }

  // A missing image does not fail the load: the texture is kept with its path and problem text,
  // and the report gets a warning. Wrong types or values in the element still throw.
  std::shared_ptr<Texture> ReadTexture(const JsonValue& v) {
    v.ExpectObject();
    const std::string type = v["type"].String();
    if (type == "other") return std::make_shared<OtherTexture>(ReadClassId(v["classId"]));
    if (type != "bitmap") v["type"].Fail("unknown texture type \"" + type + "\" (bitmap or other)");
    auto t = std::make_shared<BitmapTexture>();
    ++report_->textures;
    if (v.Has("uvwSource")) t->SetUVWSource(static_cast<int>(v["uvwSource"].Int(0, 0x7FFFFFFF, "UVW source")));
    if (v.Has("channel")) t->SetMapChannel(static_cast<int>(v["channel"].Int(0, MAX_MESHMAPS - 1, "channel")));
    // Starts as the whole image, so a scene may give just some keys: "cropU": 0.5 alone yields 0.5
    // 0 1 1.
    float crop[4] = {0, 0, 1, 1};
    const char* cropKeys[4] = {"cropU", "cropV", "cropWidth", "cropHeight"};
    for (int i = 0; i < 4; ++i)
      if (v.Has(cropKeys[i])) crop[i] = v[cropKeys[i]].Float();
    t->SetCrop(crop[0], crop[1], crop[2], crop[3]);
    // Comes after SetCrop, so the block is gone at the end even when crop values were given.
    if (v.Has("paramBlock") && !v["paramBlock"].Bool()) t->RemoveParamBlock();
    if (v.Has("image")) {
      const std::string named = v["image"].String();
      std::string why;
      const fs::path found = FindTextureImage(named, folder_, &why);
      std::string error;
      std::shared_ptr<MemoryBitmap> bitmap;
      if (found.empty()) {
        // The name as written is kept, so that the scene description can still show which image
        // was asked for.
        t->imagePath = named;
        error = path_ + ": " + v["image"].path() + ": texture image \"" + named + "\" " + why;
      } else {
        t->imagePath = found.string();
        // When the file exists but cannot be loaded, bitmap is null and error holds the loader's
        // reason; both failures meet in the block below.
        bitmap = LoadSharedTextureImage(t->imagePath, &error);
      }
      t->SetSharedBitmap(bitmap);
      if (!bitmap) {
        ++report_->missingImages;
        t->imageProblem = error;
        // The key is the found path, or the written name when nothing was found. Two textures with
        // the same missing image thus give one warning, while missingImages counts both.
        report_->WarnOnce("image:" + (found.empty() ? named : found.string()), error);
      }
    }
    return t;
  }

  std::string path_;
  fs::path folder_;
  // A reference to the caller's document, which LibraryMaterial goes back to whenever a new name
  // turns up.
  const json& document_;
  ImportReport* report_;
  std::map<std::string, std::shared_ptr<Material>> library_;
  std::set<std::string> resolving_;
};

}  // namespace

// Returns false with a message in error, which may be null, and then leaves root with the children
// it had before. The report must not be null once reading starts, and counts made before a failure
// stay in it.
bool LoadSceneFile(const std::string& path, SceneNode& root, ImportReport* report, std::string* error) {
  // Only a regular file of a size the parser can hold is read: a FIFO or a device would
  // never end, and the parsed document takes several times the text.
  constexpr std::uintmax_t kMaxSceneFileBytes = std::uintmax_t{1} << 30;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A path that does not exist passes this test and is reported as not openable further down.
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
    if (error) *error = path + (fs::is_directory(status) ? ": is a folder, not a scene file" : ": not a regular file");
    return false;
  }
  // If the size cannot be determined, ec is set and the check is skipped; opening the file then
  // decides.
  if (const std::uintmax_t size = fs::file_size(path, ec); !ec && size > kMaxSceneFileBytes) {
    if (error) *error = path + ": too large for a scene file (" + std::to_string(size) + " bytes; at most 1 GiB)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot be opened";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();

  // Children the caller already had are kept: after a failure, those beyond this count are
  // detached from the end.
  const int before = root.childCount();
  try {
    // Nesting is limited during the parse, before any deep tree exists.
    json::parser_callback_t limit = [&](int depth, json::parse_event_t, json&) {
      // Throwing from the callback stops the parser at once, so the depth of the tree stays
      // bounded for the recursive readers too.
      if (static_cast<std::size_t>(depth) > kMaxJsonDepth)
        throw SceneFileError(path + ": nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
      return true;
    };
    const json document = json::parse(text.str(), limit);
    // The reader is a temporary that ends with this statement, before document does, so its
    // reference stays valid.
    SceneFileReader(path, document, report).Read(root);
    return true;
  } catch (const SceneFileError& e) {
    // The specific handlers must precede std::exception, their common base. A SceneFileError
    // already names the file, so its text is used as it is, while the other handlers put the path
    // in front.
    if (error) *error = e.what();
  } catch (const json::parse_error& e) {
    if (error) *error = path + ": not valid JSON: " + e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory";
  } catch (const std::exception& e) {
    if (error) *error = path + ": " + e.what();
  }
  while (root.childCount() > before) root.Detach(root.child(root.childCount() - 1));
  return false;
}

}  // namespace standalone
