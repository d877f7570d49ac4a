// Islands by union-find over the map vertices (Tarjan's disjoint sets with path halving and
// union by size); border faces by counting each side of a solid face under its lower map
// vertex and looking for sides counted once.
#include "standalone/check/layout_islands.h"

#include <algorithm>

#include "extras/passes/disjoint_sets.h"

namespace check {
namespace {

bool CornersValid(const LayoutInput& in, int f) {
  const TVFace& t = in.mapFaces[f];
  const DWORD n = static_cast<DWORD>(std::max(in.mapVertCount, 0));
  return t.t[0] < n && t.t[1] < n && t.t[2] < n;
}

}  // namespace

int FindIslands(const LayoutInput& in, std::vector<int>* island) {
  const int faces = in.mapFaces ? std::max(in.faceCount, 0) : 0;
  const int verts = std::max(in.mapVertCount, 0);
  DisjointSets sets;
  std::vector<int> number;
  try {
    island->assign(static_cast<std::size_t>(faces), -1);
    sets.parent.resize(static_cast<std::size_t>(verts));
    sets.size.assign(static_cast<std::size_t>(verts), 1);
    number.assign(static_cast<std::size_t>(verts), -1);
  } catch (...) {
    return -1;
  }
  for (int i = 0; i < verts; ++i) sets.parent[static_cast<std::size_t>(i)] = i;
  for (int f = 0; f < faces; ++f) {
    if (!CornersValid(in, f)) continue;
    const TVFace& t = in.mapFaces[f];
    sets.Join(static_cast<int>(t.t[0]), static_cast<int>(t.t[1]));
    sets.Join(static_cast<int>(t.t[0]), static_cast<int>(t.t[2]));
  }
  int next = 0;
  for (int f = 0; f < faces; ++f) {
    if (!CornersValid(in, f)) continue;
    int& n = number[static_cast<std::size_t>(sets.Find(static_cast<int>(in.mapFaces[f].t[0])))];
    if (n < 0) n = next++;
    (*island)[static_cast<std::size_t>(f)] = n;
  }
  return next;
}

bool FindBorderFaces(const LayoutInput& in, const std::vector<std::uint8_t>& solid,
                     std::vector<std::uint8_t>* border) {
  const std::size_t faces = solid.size();
  const std::size_t verts = static_cast<std::size_t>(std::max(in.mapVertCount, 0));
  struct Side {
    DWORD other;
    int face;
  };
  std::vector<std::size_t> start;
  std::vector<Side> sides;
  try {
    border->assign(faces, 0);
    start.assign(verts + 1, 0);
  } catch (...) {
    return false;
  }
  // Each side of a solid face, under its lower map vertex (sides of one vertex twice over
  // are not sides).
  auto forEachSide = [&](auto visit) {
    for (std::size_t f = 0; f < faces; ++f) {
      if (!solid[f]) continue;
      const TVFace& t = in.mapFaces[f];
      for (int k = 0; k < 3; ++k) {
        const DWORD a = t.t[k], b = t.t[(k + 1) % 3];
        if (a != b) visit(std::min(a, b), std::max(a, b), static_cast<int>(f));
      }
    }
  };
  forEachSide([&](DWORD low, DWORD, int) { ++start[low + 1]; });
  for (std::size_t v = 0; v < verts; ++v) start[v + 1] += start[v];
  try {
    sides.resize(start[verts]);
  } catch (...) {
    return false;
  }
  std::vector<std::size_t> at(start.begin(), start.end() - 1);
  forEachSide([&](DWORD low, DWORD high, int f) { sides[at[low]++] = {high, f}; });
  // Per vertex: sort its sides by the other vertex; a side that occurs once is a border.
  for (std::size_t v = 0; v < verts; ++v) {
    Side* first = sides.data() + start[v];
    Side* last = sides.data() + start[v + 1];
    std::sort(first, last, [](const Side& x, const Side& y) { return x.other < y.other; });
    for (Side* s = first; s < last;) {
      Side* e = s + 1;
      while (e < last && e->other == s->other) ++e;
      if (e - s == 1) (*border)[static_cast<std::size_t>(s->face)] = 1;
      s = e;
    }
  }
  return true;
}

}  // namespace check
