// UV islands by union-find over the layout map vertices (Tarjan's disjoint sets, with path
// halving and union by size): every taken face joins its three map vertices, and a face's
// island is the set of its first corner.
#include "extras/passes/uv_islands.h"

#include <new>

#include "extras/passes/disjoint_sets.h"

bool LayoutIslands(const FillLayout& layout, const std::vector<std::uint8_t>& taken,
                   std::vector<int>* island) {
  const int faces = layout.faces ? layout.faceCount : 0;
  const int verts = layout.vertCount > 0 ? layout.vertCount : 0;
  DisjointSets sets;
  std::vector<int> number;  // island number of a set's root, -1 before its first face
  try {
    island->assign(static_cast<std::size_t>(faces > 0 ? faces : 0), -1);
    sets.parent.resize(static_cast<std::size_t>(verts));
    sets.size.assign(static_cast<std::size_t>(verts), 1);
    number.assign(static_cast<std::size_t>(verts), -1);
  } catch (...) {
    island->clear();
    return false;
  }
  for (int i = 0; i < verts; ++i) sets.parent[static_cast<std::size_t>(i)] = i;

  auto takenFace = [&](int f) {
    if (static_cast<std::size_t>(f) >= taken.size() || !taken[static_cast<std::size_t>(f)]) return false;
    const TVFace& t = layout.faces[f];
    return t.t[0] < static_cast<DWORD>(verts) && t.t[1] < static_cast<DWORD>(verts) &&
           t.t[2] < static_cast<DWORD>(verts);
  };
  for (int f = 0; f < faces; ++f) {
    if (!takenFace(f)) continue;
    const TVFace& t = layout.faces[f];
    sets.Join(static_cast<int>(t.t[0]), static_cast<int>(t.t[1]));
    sets.Join(static_cast<int>(t.t[0]), static_cast<int>(t.t[2]));
  }
  int next = 0;
  for (int f = 0; f < faces; ++f) {
    if (!takenFace(f)) continue;
    int& n = number[static_cast<std::size_t>(sets.Find(static_cast<int>(layout.faces[f].t[0])))];
    if (n < 0) n = next++;
    (*island)[static_cast<std::size_t>(f)] = n;
  }
  return true;
}
