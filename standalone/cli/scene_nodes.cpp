// Choosing the nodes to draw: the only geometric one, named ones or all, and merging several
// into one node of the standalone host.
#include "standalone/cli/scene_nodes.h"

#include <functional>
#include <utility>

namespace standalone {
namespace {

void Walk(SceneNode& node, const std::function<void(SceneNode&, int)>& visit, int depth = 0) {
  for (int i = 0; i < node.childCount(); ++i) {
    visit(*node.child(i), depth);
    Walk(*node.child(i), visit, depth + 1);
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A non-owning handle: the merged node's material slots point at the nodes' own materials.
std::shared_ptr<Material> Borrowed(Material* material) {
  return std::shared_ptr<Material>(std::shared_ptr<Material>(), material);
}

}  // namespace

bool IsGeometric(const SceneNode& node) {
  return node.object() && node.object()->SuperClassID() == GEOMOBJECT_CLASS_ID;
}

std::vector<SceneNode*> GeometricNodes(SceneNode& root) {
  std::vector<SceneNode*> nodes;
  Walk(root, [&](SceneNode& n, int) {
    if (IsGeometric(n)) nodes.push_back(&n);
  });
  return nodes;
}

SceneNode* ChooseOnlyGeometricNode(SceneNode& root, std::string* error) {
  const std::vector<SceneNode*> candidates = GeometricNodes(root);
  if (candidates.size() == 1) return candidates[0];
  if (candidates.empty()) {
    *error = "the scene has no geometric node to draw";
    return nullptr;
  }
  std::string list;
  for (SceneNode* c : candidates) list += (list.empty() ? "" : ", ") + Quoted(c->name());
  *error = "the scene has " + std::to_string(candidates.size()) +
           " geometric nodes; choose one with --node (repeat it to merge several) or take all with --all-nodes: " +
           list;
  return nullptr;
}

int CountNodesNamed(SceneNode& root, const std::string& name) {
  int count = 0;
  Walk(root, [&](SceneNode& n, int) { count += n.name() == name; });
  return count;
}

std::string ListNodeNames(SceneNode& root) {
  std::string list;
  Walk(root, [&](SceneNode& n, int) { list += (list.empty() ? "" : ", ") + Quoted(n.name()); });
  return list.empty() ? "(none)" : list;
}

namespace {

// The merged node's material: the one all nodes share, or a multi/sub-object material whose
// slots are theirs in order, with where each node's slots begin and how many it has.
struct MergedMaterial {
  std::shared_ptr<MultiMaterial> multi;  // null: the nodes share one material
  std::vector<int> firstSlot, slotCount;
};

MergedMaterial MergeMaterials(const std::vector<SceneNode*>& nodes, const std::string& name) {
  MergedMaterial m;
  m.firstSlot.assign(nodes.size(), 0);
  m.slotCount.assign(nodes.size(), 1);
  bool sameMaterial = true;
  for (SceneNode* node : nodes) sameMaterial = sameMaterial && node->material() == nodes[0]->material();
  if (sameMaterial) return m;
  m.multi = std::make_shared<MultiMaterial>();
  m.multi->name = name;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    m.firstSlot[i] = static_cast<int>(m.multi->slots.size());
    Material* material = nodes[i]->material();
    if (auto* sub = dynamic_cast<MultiMaterial*>(material); sub && !sub->slots.empty()) {
      for (const std::shared_ptr<Material>& slot : sub->slots) m.multi->slots.push_back(slot);
      m.slotCount[i] = static_cast<int>(sub->slots.size());
    } else {
      m.multi->slots.push_back(Borrowed(material));
    }
  }
  return m;
}

// Geometry, faces, face normals and selection. Each face normal is the node's own normal
// turned by its world transform, the one its single bake scores: one built from the world
// vertices would point the other way under a mirroring transform.
void CopyGeometry(const std::vector<SceneNode*>& nodes, const std::vector<const Mesh*>& meshes,
                  const MergedMaterial& material, Mesh& merged) {
  std::vector<Point3> normals(static_cast<std::size_t>(merged.getNumFaces()));
  int vertBase = 0, faceBase = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Mesh& mesh = *meshes[i];
    const Matrix3 world = nodes[i]->GetObjectTM(0);
    for (int v = 0; v < mesh.getNumVerts(); ++v) {
      merged.setVert(vertBase + v, world.PointTransform(mesh.verts()[v]));
      if (mesh.vertSel()[v]) merged.vertSel().Set(vertBase + v);
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
      Face face = mesh.faces()[f];
      for (DWORD& v : face.v) v += static_cast<DWORD>(vertBase);
      if (material.multi)
        face.setMatID(static_cast<WORD>(material.firstSlot[i] + face.getMatID() % material.slotCount[i]));
      merged.faces()[faceBase + f] = face;
      normals[static_cast<std::size_t>(faceBase + f)] = world.VectorTransform(mesh.getFaceNormal(f));
    }
    vertBase += mesh.getNumVerts();
    faceBase += mesh.getNumFaces();
  }
  merged.setFaceNormals(std::move(normals));
}

// One map channel: each node's map vertices after the previous ones', its map faces offset.
void CopyMapChannel(const std::vector<const Mesh*>& meshes, int ch, Mesh& merged) {
  int mapVerts = 0;
  bool anyLacking = false;
  for (const Mesh* mesh : meshes) {
    mapVerts += mesh->getNumMapVerts(ch);
    anyLacking = anyLacking || (!mesh->mapFaces(ch) && mesh->getNumFaces() > 0);
  }
  const int spare = mapVerts;  // the map vertex at 0, 0, 0 for faces without this channel
  merged.setNumMapVerts(ch, mapVerts + (anyLacking ? 1 : 0));
  Point3* outVerts = merged.mapVerts(ch);
  TVFace* outFaces = merged.mapFaces(ch);
  if (anyLacking) outVerts[spare] = Point3{0, 0, 0};
  int mapBase = 0, faceBase = 0;
  for (const Mesh* mesh : meshes) {
    const int count = mesh->getNumMapVerts(ch);
    for (int k = 0; k < count; ++k) outVerts[mapBase + k] = mesh->mapVerts(ch)[k];
    if (outFaces) {
      const TVFace* faces = mesh->mapFaces(ch);
      for (int f = 0; f < mesh->getNumFaces(); ++f) {
        TVFace& out = outFaces[faceBase + f];
        for (int k = 0; k < 3; ++k)
          out.t[k] = faces ? faces[f].t[k] + static_cast<DWORD>(mapBase) : static_cast<DWORD>(spare);
      }
    }
    mapBase += count;
    faceBase += mesh->getNumFaces();
  }
}

}  // namespace

SceneNode* MergeNodes(SceneNode& root, const std::vector<SceneNode*>& nodes, const std::string& name) {
  const MergedMaterial material = MergeMaterials(nodes, name);

  // Sizes, and the channels any node has.
  std::vector<const Mesh*> meshes;
  int totalVerts = 0, totalFaces = 0;
  bool channelUsed[MAX_MESHMAPS] = {};
  bool channelFaces[MAX_MESHMAPS] = {};
  for (SceneNode* node : nodes) {
    Mesh& mesh = static_cast<GeomObject*>(node->object())->mesh();
    if (!mesh.normalsBuilt()) mesh.buildNormals();  // as the node's own bake would
    meshes.push_back(&mesh);
    totalVerts += mesh.getNumVerts();
    totalFaces += mesh.getNumFaces();
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch)
      if (mesh.mapSupport(ch)) {
        channelUsed[ch] = true;
        channelFaces[ch] = channelFaces[ch] || mesh.mapFaces(ch);
      }
  }

  Mesh merged;
  merged.setNumVerts(totalVerts);
  merged.setNumFaces(totalFaces);
  for (int ch = 0; ch < MAX_MESHMAPS; ++ch)
    if (channelUsed[ch]) merged.setMapSupport(ch, true, channelFaces[ch]);
  CopyGeometry(nodes, meshes, material, merged);
  for (int ch = 0; ch < MAX_MESHMAPS; ++ch)
    if (channelUsed[ch]) CopyMapChannel(meshes, ch, merged);

  SceneNode* node = AddMeshNode(root, name, std::move(merged));
  if (material.multi) node->SetMaterial(material.multi);
  else node->SetMaterial(Borrowed(nodes[0]->material()));
  return node;
}

}  // namespace standalone
