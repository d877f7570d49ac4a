// World-space wireframes of the scene's nodes for the viewport.
#include "standalone/studio/scene_geometry.h"

#include <algorithm>
#include <cfloat>
#include <unordered_set>

namespace standalone {
namespace {

// Lists the nodes depth first, each parent ahead of its own children. The node passed in is not
// added, which is how the root stays out of the result.
void Collect(SceneNode* node, std::vector<SceneNode*>& out) {
  for (int i = 0; i < node->childCount(); ++i) {
    out.push_back(node->child(i));
    Collect(node->child(i), out);
  }
}

}  // namespace

nlohmann::json SceneGeometryJson(SceneNode& root, TimeValue t, std::size_t maxEdges) {
  std::vector<SceneNode*> nodes;
  Collect(&root, nodes);

  // Visible edges of all meshes, to decide how many faces each may keep.
  std::size_t totalSides = 0;
  // Counts three sides for each face, hidden and shared ones too, so the sum is an upper bound on
  // the edges.
  for (SceneNode* n : nodes)
    if (auto* geom = dynamic_cast<GeomObject*>(n->object())) totalSides += 3u * geom->mesh().getNumFaces();
  // Rounds up: 1,000,000 sides against a limit of 400,000 give a step of 3, so each mesh keeps
  // every third face.
  const std::size_t faceStep = totalSides > maxEdges ? (totalSides + maxEdges - 1) / maxEdges : 1;

  // Starts inside out so that the first point sets both corners. If nothing is added, lo stays
  // above hi and the unit box below is used.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  auto grow = [&](const Point3& p) {
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  };

  nlohmann::json list = nlohmann::json::array();
  for (SceneNode* n : nodes) {
    const Matrix3 tm = n->GetObjectTM(t);
    const Point3 position = tm.GetTrans();
    nlohmann::json node = {{"name", n->name()}, {"position", {position.x, position.y, position.z}}};
    std::vector<float> vertices;
    std::vector<std::uint32_t> edges;
    auto* geom = dynamic_cast<GeomObject*>(n->object());
    node["geometric"] = geom != nullptr;
    if (geom) {
      const Mesh& mesh = geom->mesh();
      const std::uint32_t nv = static_cast<std::uint32_t>(mesh.getNumVerts());
      vertices.reserve(3u * nv);
      for (std::uint32_t i = 0; i < nv; ++i) {
        // Vertices are all sent, even when faces are skipped, so the edge indices need no
        // renumbering.
        const Point3 p = tm.PointTransform(mesh.verts()[i]);
        vertices.insert(vertices.end(), {p.x, p.y, p.z});
        grow(p);
      }
      std::unordered_set<std::uint64_t> seen;
      for (int f = 0; f < mesh.getNumFaces(); f += static_cast<int>(faceStep)) {
        const Face& face = mesh.faces()[f];
        for (int side = 0; side < 3; ++side) {
          if (!face.getEdgeVis(side)) continue;
          std::uint32_t a = face.v[side], b = face.v[(side + 1) % 3];
          if (a >= nv || b >= nv || a == b) continue;
          // Neighbouring faces may run along a shared edge in opposite directions. Ordered, 5-2
          // and 2-5 give one key.
          if (a > b) std::swap(a, b);
          if (seen.insert((std::uint64_t{a} << 32) | b).second) edges.insert(edges.end(), {a, b});
        }
      }
    }
    // Lights, helpers and empty meshes still widen the bounds, by their position.
    if (vertices.empty()) grow(position);
    node["vertices"] = std::move(vertices);
    node["edges"] = std::move(edges);
    list.push_back(std::move(node));
  }
  nlohmann::json bounds = nlohmann::json::array();
  if (lo[0] <= hi[0]) bounds = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  else bounds = {-1, -1, -1, 1, 1, 1};
  return {{"nodes", std::move(list)}, {"bounds", std::move(bounds)}, {"reduced", faceStep > 1}};
}

}  // namespace standalone
