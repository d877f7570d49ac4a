// The distinct UV edges of one map channel: for each map vertex i, the edges whose
// lower-numbered vertex is i, each with its visibility and the faces that use it.
#pragma once

#include <vector>

#include "host/mesh.h"

struct UVEdge {
  int visible = 0;    // 0, or the first non-zero visibility bit (1, 2 or 4) met for the edge
  int otherVert = 0;  // the higher-numbered map vertex
  std::vector<int> faces;  // faces that use the edge, in the order met, without repetition
};

class UVEdgeTable {
 public:
  // Rebuilds the table from the mesh's map faces of channel; leaves it as it was when the
  // mesh lacks the channel.
  void BuildFromMesh(const Mesh& mesh, int channel);
  // Records that face uses the edge {lower, higher} (lower < higher) with visibility visBit.
  void AddEdge(int lower, int higher, int face, int visBit);
  // Releases everything; the length becomes 0.
  void Clear();

  // The number of slots: the map-vertex count of the channel last built from.
  int Count() const;
  // Whether slot i holds a list of edges.
  bool HasList(int i) const;
  // The edges of slot i, in the order first met.
  const std::vector<UVEdge>& Edges(int i) const;

 private:
  // Implementation is the edge table's own; the representation may change.
  std::vector<std::vector<UVEdge>> slots_;
};
