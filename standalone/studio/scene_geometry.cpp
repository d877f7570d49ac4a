// World-space wireframes of the scene's nodes for the viewport, quantised into one block.
#include "standalone/studio/scene_geometry.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace standalone {
namespace {

// Turns the node tree into a JSON index and a block of raw bytes. Collect flattens the tree in one
// fixed order, which both public functions share. BuildSceneGeometry then goes over that list
// twice: first to transform vertices to world space and grow the bounds, then to pick edges,
// quantise the vertices they use and append both arrays to the block. The second pass needs the
// finished bounds, since every coordinate is stored relative to them.
static_assert(std::endian::native == std::endian::little,
              "the scene's binary block is written as the memory holds it");

// Lists each child before its own descendants and leaves the node it was called with out of the
// list.
void Collect(SceneNode* node, std::vector<SceneNode*>& out) {
  for (int i = 0; i < node->childCount(); ++i) {
    out.push_back(node->child(i));
    Collect(node->child(i), out);
  }
}

struct Bounds {
  // Starts inverted, so the first finite coordinate sets both ends and an untouched box reads as
  // empty.
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  void Grow(const Point3& p) {
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      // One NaN or infinite coordinate is skipped on its own; the point's other axes still count.
      if (!std::isfinite(c[k])) continue;
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  bool empty() const { return !(lo[0] <= hi[0]); }
  nlohmann::json Json() const {
    // With nothing to cover, a cube from -1 to 1 stands in, so the reader gets finite bounds with
    // some extent.
    if (empty()) return {-1, -1, -1, 1, 1, 1};
    return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
  }
};

// The mesh's visible edges among every step-th face, each once (a < b), grouped by their
// first vertex: counted, placed, then each vertex's short list sorted and made unique.
std::vector<std::uint32_t> VisibleEdges(const Mesh& mesh, std::size_t step) {
  const std::uint32_t nv = static_cast<std::uint32_t>(mesh.getNumVerts());
  const std::size_t nf = static_cast<std::size_t>(mesh.getNumFaces());
  std::vector<std::uint32_t> start(nv + 1, 0);
  auto each = [&](auto&& fn) {
    for (std::size_t f = 0; f < nf; f += step) {
      const Face& face = mesh.faces()[f];
      for (int side = 0; side < 3; ++side) {
        if (!face.getEdgeVis(side)) continue;
        std::uint32_t a = face.v[side], b = face.v[(side + 1) % 3];
        // Drops sides with an index past the vertices or with both ends equal. Both passes go
        // through this filter, so the counts of the first match the writes of the second.
        if (a >= nv || b >= nv || a == b) continue;
        fn(std::min(a, b), std::max(a, b));
      }
    }
  };
  // Counts are kept one slot ahead so that the running sum turns them into offsets: vertex a owns
  // other[start[a]] up to other[start[a + 1]]. One triangle 0, 1, 2 with all sides visible gives
  // start = 0, 2, 3, 3 and other = 1, 2, 2.
  each([&](std::uint32_t a, std::uint32_t) { ++start[a + 1]; });
  for (std::uint32_t v = 0; v < nv; ++v) start[v + 1] += start[v];
  // fill holds a moving write position for each vertex, leaving start intact for the grouping
  // below.
  std::vector<std::uint32_t> other(start[nv]), fill(start.begin(), start.end() - 1);
  each([&](std::uint32_t a, std::uint32_t b) { other[fill[a]++] = b; });
  std::vector<std::uint32_t> edges;
  edges.reserve(other.size());
  for (std::uint32_t a = 0; a < nv; ++a) {
    auto first = other.begin() + start[a], last = other.begin() + start[a + 1];
    std::sort(first, last);
    for (auto it = first; it != std::unique(first, last); ++it) edges.insert(edges.end(), {a, *it});
  }
  return edges;
}

// Rounds the length up to a multiple of 4, so the 32-bit edge indices begin aligned: five vertices
// take 30 bytes and are padded to 32.
void Pad4(std::string& bytes) { bytes.resize((bytes.size() + 3) / 4 * 4, '\0'); }

std::uint16_t Quantise(float v, float lo, float hi) {
  // An axis without extent would divide by zero, and a non-finite value has no place on the scale;
  // both become 0.
  if (!(hi > lo) || !std::isfinite(v)) return 0;
  // Maps lo to 0 and hi to 65535, in double to limit rounding error: 2.5 between 0 and 10 gives
  // 16383.75, stored as 16384.
  const double q = std::round((double(v) - lo) / (double(hi) - lo) * 65535.0);
  return static_cast<std::uint16_t>(std::clamp(q, 0.0, 65535.0));
}

}  // namespace

// Uses the same Collect as BuildSceneGeometry, so an index from the JSON list finds the same node
// while the tree is unchanged.
SceneNode* NthSceneNode(SceneNode& root, std::size_t index) {
  std::vector<SceneNode*> nodes;
  Collect(&root, nodes);
  return index < nodes.size() ? nodes[index] : nullptr;
}

SceneGeometry BuildSceneGeometry(SceneNode& root, TimeValue t, std::size_t maxEdges) {
  std::vector<SceneNode*> nodes;
  Collect(&root, nodes);

  std::size_t totalSides = 0;
  for (SceneNode* n : nodes)
    if (auto* geom = dynamic_cast<GeomObject*>(n->object())) totalSides += 3u * geom->mesh().getNumFaces();
  // The allowance is two sides per edge, as neighbouring faces share one. The division rounds up:
  // 2,000,000 sides with maxEdges 400000 give a step of 3, so every third face is used.
  const std::size_t faceStep =
      totalSides > maxEdges * 2 ? (totalSides + maxEdges * 2 - 1) / (maxEdges * 2) : 1;

  // World positions first: the bounds quantise every vertex.
  Bounds geometric, all;
  std::vector<std::vector<Point3>> world(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Matrix3 tm = nodes[i]->GetObjectTM(t);
    auto* geom = dynamic_cast<GeomObject*>(nodes[i]->object());
    // A node without vertices adds only its position, and only to the overall bounds; its world
    // entry stays empty, which makes the second pass skip it.
    if (!geom || geom->mesh().getNumVerts() == 0) {
      all.Grow(tm.GetTrans());
      continue;
    }
    const Mesh& mesh = geom->mesh();
    world[i].reserve(static_cast<std::size_t>(mesh.getNumVerts()));
    for (int v = 0; v < mesh.getNumVerts(); ++v) {
      world[i].push_back(tm.PointTransform(mesh.verts()[v]));
      geometric.Grow(world[i].back());
      all.Grow(world[i].back());
    }
  }
  const Bounds& quant = geometric.empty() ? all : geometric;

  SceneGeometry out;
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Point3 position = nodes[i]->GetObjectTM(t).GetTrans();
    auto* geom = dynamic_cast<GeomObject*>(nodes[i]->object());
    nlohmann::json node = {{"name", nodes[i]->name()},
                           {"geometric", geom != nullptr},
                           {"position", {position.x, position.y, position.z}},
                           {"vertexCount", 0},
                           {"vertexOffset", out.binary.size()},
                           {"edgeCount", 0},
                           {"edgeOffset", out.binary.size()}};
    if (!world[i].empty()) {
      std::vector<std::uint32_t> edges = VisibleEdges(geom->mesh(), faceStep);
      // Only the vertices the kept edges use, renumbered in order.
      std::vector<std::uint32_t> renumber(world[i].size(), UINT32_MAX);
      std::vector<std::uint16_t> q;
      // Rewrites the edge list in place from mesh indices to the node's own numbering; UINT32_MAX
      // marks a vertex not met yet.
      for (std::uint32_t& v : edges) {
        if (renumber[v] == UINT32_MAX) {
          // q holds three values per vertex, so a third of its size is the next free number; it
          // must be read before the insertion.
          renumber[v] = static_cast<std::uint32_t>(q.size() / 3);
          const Point3& p = world[i][v];
          q.insert(q.end(), {Quantise(p.x, quant.lo[0], quant.hi[0]), Quantise(p.y, quant.lo[1], quant.hi[1]),
                             Quantise(p.z, quant.lo[2], quant.hi[2])});
        }
        v = renumber[v];
      }
      node["vertexCount"] = q.size() / 3;
      node["vertexOffset"] = out.binary.size();
      out.binary.append(reinterpret_cast<const char*>(q.data()), q.size() * sizeof(std::uint16_t));
      Pad4(out.binary);
      node["edgeCount"] = edges.size() / 2;
      node["edgeOffset"] = out.binary.size();
      out.binary.append(reinterpret_cast<const char*>(edges.data()), edges.size() * sizeof(std::uint32_t));
    }
    list.push_back(std::move(node));
  }
  out.index = {{"version", 2},
               {"nodes", std::move(list)},
               {"bounds", quant.Json()},
               {"allBounds", all.Json()},
               {"quantBounds", quant.Json()},
               {"reduced", faceStep > 1},
               {"binaryBytes", out.binary.size()}};
  return out;
}

}  // namespace standalone
