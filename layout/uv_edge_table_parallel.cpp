// The build of the UV edge table on several threads: the sides sorted by their lower vertex
// (a count, then a fill of every slot's sides), each slot's sides put back into face order,
// and each slot's edges made from its sides exactly as the plain build meets them one after
// another.
#include "layout/uv_edge_table.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "host/thread_count.h"
#include "layout/bake_bands.h"

namespace {

// One face side in the slot of its lower vertex, packed so that the numbers sort in the
// order the plain build meets the sides (by face, then side 0, 1, 2): face in bits 33-63,
// side in bits 31-32, the higher vertex in bits 0-30 (faces and map vertices are ints).
using SideKey = std::uint64_t;
SideKey PackSide(int face, int side, int higher) {
  return (SideKey(face) << 33) | (SideKey(side) << 31) | SideKey(higher);
}
int FaceOf(SideKey s) { return static_cast<int>(s >> 33); }
int SideOf(SideKey s) { return static_cast<int>((s >> 31) & 3); }
int HigherOf(SideKey s) { return static_cast<int>(s & 0x7FFFFFFF); }

// Calls side(k, lower, higher) for each side of map face t that is an edge of a table of
// n slots: the two ends differ and both name a map vertex (the plain build's rules).
template <class Side>
void ForEachEdgeSide(const TVFace& t, DWORD n, Side&& side) {
  for (int k = 0; k < 3; ++k) {
    const DWORD a = t.t[k], b = t.t[(k + 1) % 3];
    if (a == b || a >= n || b >= n) continue;
    side(k, static_cast<int>(std::min(a, b)), static_cast<int>(std::max(a, b)));
  }
}

// The order of one slot's sorted sides that starts a new edge, and for each side which edge
// it joins: group(j) answers the edge number (in first-met order) of side j. Slots of a few
// sides compare with each edge so far, as the plain build does; a slot of many (a fan
// around one map vertex) sorts its sides by the other vertex instead.
class SlotGroups {
 public:
  // Groups the m sorted sides; answers the number of edges. Can throw std::bad_alloc.
  unsigned Group(const SideKey* sides, unsigned m) {
    edgeOf_.resize(m);
    if (m <= kFew) {
      unsigned edges = 0;
      int others[kFew];
      for (unsigned j = 0; j < m; ++j) {
        const int h = HigherOf(sides[j]);
        unsigned e = 0;
        while (e < edges && others[e] != h) ++e;
        if (e == edges) others[edges++] = h;
        edgeOf_[j] = e;
      }
      return edges;
    }
    byOther_.resize(m);
    for (unsigned j = 0; j < m; ++j)
      byOther_[j] = (static_cast<std::uint64_t>(HigherOf(sides[j])) << 32) | j;
    std::sort(byOther_.begin(), byOther_.end());
    // Each run of one other vertex is an edge, first met at the run's first side; the
    // edges are numbered in the order first met.
    firsts_.clear();
    for (unsigned r = 0; r < m; ++r)
      if (r == 0 || (byOther_[r] >> 32) != (byOther_[r - 1] >> 32))
        firsts_.push_back((byOther_[r] & 0xFFFFFFFF) << 32 | r);
    std::sort(firsts_.begin(), firsts_.end());
    for (std::size_t e = 0; e < firsts_.size(); ++e) {
      const unsigned run = static_cast<unsigned>(firsts_[e] & 0xFFFFFFFF);
      const std::uint64_t other = byOther_[run] >> 32;
      for (unsigned r = run; r < m && (byOther_[r] >> 32) == other; ++r)
        edgeOf_[byOther_[r] & 0xFFFFFFFF] = static_cast<unsigned>(e);
    }
    return static_cast<unsigned>(firsts_.size());
  }
  unsigned EdgeOf(unsigned j) const { return edgeOf_[j]; }

 private:
  static constexpr unsigned kFew = 24;
  std::vector<unsigned> edgeOf_;
  std::vector<std::uint64_t> byOther_, firsts_;
};

// The sides of one slot into the order the plain build meets them.
void SortSides(SideKey* first, SideKey* last) {
  if (last - first <= 16) {
    // The fill leaves them almost in order: an insertion sort moves little.
    for (SideKey* i = first + 1; i < last; ++i) {
      const SideKey key = *i;
      SideKey* j = i;
      for (; j > first && key < *(j - 1); --j) *j = *(j - 1);
      *j = key;
    }
  } else {
    std::sort(first, last);
  }
}

// Consecutive pieces [Piece(k), Piece(k + 1)) of n items, k below pieces.
std::size_t Piece(std::size_t n, int pieces, int k) { return n * static_cast<std::size_t>(k) / pieces; }

}  // namespace

void UVEdgeTable::BuildFromMesh(const Mesh& mesh, int channel) {
  // Small meshes on the caller's thread; large ones with a good share of faces per thread.
  constexpr int kFacesPerThread = 1 << 15;
  BuildFromMesh(mesh, channel, std::min(PassThreadCount(), mesh.getNumFaces() / kFacesPerThread));
}

void UVEdgeTable::BuildFromMesh(const Mesh& mesh, int channel, int threads) {
  if (!mesh.mapSupport(channel)) return;  // the earlier table stays, channels 0 to 99 only
  // A side's face fits the packed sides, and every slot's count fits 32 bits, only below a
  // size no model reaches; past it, the plain build.
  if (static_cast<unsigned long long>(mesh.getNumFaces()) * 3 > 0xFFFFFFFFull)
    return BuildFromMeshOneByOne(mesh, channel);
  if (!BuildInParallel(mesh, channel, std::max(threads, 1)))
    Clear();  // out of memory: an empty table rather than a partial one
}

bool UVEdgeTable::BuildInParallel(const Mesh& mesh, int channel, int threads) {
  const int n = mesh.getNumMapVerts(channel);
  if (!Reset(n)) return false;
  const TVFace* tv = mesh.mapFaces(channel);
  const int faceCount = mesh.getNumFaces();
  if (!tv || n == 0 || faceCount <= 0) {  // map vertices without map faces: n empty slots
    std::fill(slots_, slots_ + count_, Slot{0, 0, 0});
    return true;
  }
  const Face* faces = mesh.faces();
  const DWORD vertexCount = static_cast<DWORD>(n);
  const std::size_t slotCount = static_cast<std::size_t>(n);
  const int pieces = threads == 1 ? 1 : threads * 4;

  // The steps below run one after another on the same threads, started once for the build.
  BandWorkers workers(threads);

  // 1. The sides per lower vertex, counted.
  std::unique_ptr<unsigned[]> counts(new (std::nothrow) unsigned[slotCount]());
  std::unique_ptr<std::size_t[]> sideStarts(new (std::nothrow) std::size_t[slotCount + 1]);
  std::unique_ptr<std::size_t[]> pieceSums(new (std::nothrow) std::size_t[static_cast<std::size_t>(pieces) + 1]);
  if (!counts || !sideStarts || !pieceSums) return false;
  auto overFaces = [&](auto&& work) {
    workers.Run(faceCount, 1, [&](int first, int last, int) {
      for (int f = first; f < last; ++f) work(f);
    });
  };
  overFaces([&](int f) {
    ForEachEdgeSide(tv[f], vertexCount, [&](int, int lower, int) {
      std::atomic_ref<unsigned>(counts[lower]).fetch_add(1, std::memory_order_relaxed);
    });
  });

  // Where slot i's part of an array begins, from the per-slot counts: start(i, offset), and
  // the total is answered. Pieces of slots sum on the threads, then each piece its starts.
  auto prefix = [&](auto&& start) {
    workers.Run(pieces, 1, [&](int first, int last, int) {
      for (int p = first; p < last; ++p) {
        std::size_t sum = 0;
        for (std::size_t i = Piece(slotCount, pieces, p); i < Piece(slotCount, pieces, p + 1); ++i) sum += counts[i];
        pieceSums[static_cast<std::size_t>(p) + 1] = sum;
      }
    });
    pieceSums[0] = 0;
    for (int p = 0; p < pieces; ++p) pieceSums[p + 1] += pieceSums[p];
    workers.Run(pieces, 1, [&](int first, int last, int) {
      for (int p = first; p < last; ++p) {
        std::size_t at = pieceSums[p];
        for (std::size_t i = Piece(slotCount, pieces, p); i < Piece(slotCount, pieces, p + 1); ++i) {
          start(i, at);
          at += counts[i];
        }
      }
    });
    return pieceSums[pieces];
  };
  const std::size_t sideCount = prefix([&](std::size_t i, std::size_t at) { sideStarts[i] = at; });
  sideStarts[slotCount] = sideCount;

  // 2. Every side into its slot's part (the count runs back down to 0, so that sides come
  // in the order each thread met them), then each slot's
  // sides sorted into the plain build's order and grouped into edges, counted per slot.
  std::unique_ptr<SideKey[]> sides(new (std::nothrow) SideKey[sideCount ? sideCount : 1]);
  if (!sides) return false;
  overFaces([&](int f) {
    ForEachEdgeSide(tv[f], vertexCount, [&](int k, int lower, int higher) {
      const unsigned left = std::atomic_ref<unsigned>(counts[lower]).fetch_sub(1, std::memory_order_relaxed);
      sides[sideStarts[lower + 1] - left] = PackSide(f, k, higher);
    });
  });
  std::atomic<bool> failed{false};
  std::vector<SlotGroups> groups;
  try {
    groups.resize(static_cast<std::size_t>(threads));
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto overSlots = [&](auto&& work) {
    workers.Run(pieces, 1, [&](int first, int last, int worker) {
      SlotGroups& g = groups[static_cast<std::size_t>(worker)];
      try {
        for (std::size_t i = Piece(slotCount, pieces, first); i < Piece(slotCount, pieces, last); ++i)
          work(i, &sides[sideStarts[i]], static_cast<unsigned>(sideStarts[i + 1] - sideStarts[i]), g);
      } catch (const std::bad_alloc&) {
        failed.store(true);
      }
    });
  };
  // Each side's edge within its slot, kept for step 3.
  std::unique_ptr<unsigned[]> sideEdge(new (std::nothrow) unsigned[sideCount ? sideCount : 1]);
  if (!sideEdge) return false;
  overSlots([&](std::size_t i, SideKey* own, unsigned m, SlotGroups& g) {
    SortSides(own, own + m);
    counts[i] = m ? g.Group(own, m) : 0;
    unsigned* edgeOf = &sideEdge[sideStarts[i]];
    for (unsigned j = 0; j < m; ++j) edgeOf[j] = g.EdgeOf(j);
  });
  if (failed.load()) return false;

  // 3. The edges: each slot's from its sides in order, as the plain build adds them.
  const std::size_t edgeCount = prefix([&](std::size_t i, std::size_t at) { slots_[i] = Slot{at, counts[i], counts[i]}; });
  if (!Grow(edgeCount)) return false;
  edgeSize_ = edgeCount;
  spilled_ = true;  // until every edge is known to keep its faces inline
  std::atomic<bool> spilled{false};
  overSlots([&](std::size_t i, const SideKey* own, unsigned m, SlotGroups&) {
    UVEdge* out = edges_ + slots_[i].begin;
    const unsigned edges = slots_[i].count;
    for (unsigned e = 0; e < edges; ++e) new (&out[e]) UVEdge();  // every edge destructible, come what may
    if (m == 0 || failed.load(std::memory_order_relaxed)) return;
    const unsigned* edgeOf = &sideEdge[sideStarts[i]];
    for (unsigned j = 0; j < m; ++j) {
      UVEdge& e = out[edgeOf[j]];
      const int face = FaceOf(own[j]);
      const int visBit = static_cast<int>(faces[face].getEdgeVis(SideOf(own[j])));
      if (e.faces.empty()) {
        e.visible = visBit;
        e.otherVert = HigherOf(own[j]);
        e.faces.Append(face);  // inline: cannot fail
        continue;
      }
      // Sides come in face order, so a face met again is the list's last.
      if (e.faces[e.faces.size() - 1] == face) continue;
      if (e.faces.size() >= 2) spilled.store(true, std::memory_order_relaxed);
      if (!e.faces.Append(face)) {
        failed.store(true);
        return;
      }
      if (e.visible == 0 && visBit != 0) e.visible = visBit;
    }
  });
  spilled_ = spilled.load();
  return !failed.load();
}
