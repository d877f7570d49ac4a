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
// order the plain build meets the sides (by face, then side 0, 1, 2): 3 x face + side in the
// high 32 bits (the build keeps faces below 2^32 / 3), whether the side is visible in bit 31,
// the higher vertex in bits 0-30 (map vertices are ints).
using SideKey = std::uint64_t;
SideKey PackSide(int face, int side, bool visible, DWORD higher) {
  return (SideKey(static_cast<std::uint32_t>(face) * 3u + static_cast<std::uint32_t>(side)) << 32) |
         (SideKey(visible ? 1 : 0) << 31) | SideKey(higher);
}
int FaceOf(SideKey s) { return static_cast<int>((s >> 32) / 3); }
int SideOf(SideKey s) { return static_cast<int>((s >> 32) % 3); }
// The side's visibility bit as the face's getEdgeVis gives it: 1, 2 or 4, or 0.
int VisBitOf(SideKey s) { return ((s >> 31) & 1) ? 1 << SideOf(s) : 0; }
int HigherOf(SideKey s) { return static_cast<int>(s & 0x7FFFFFFF); }

// Calls side(k, lower, higher) for each side of map face t that is an edge of a table of n slots:
// the two ends differ and both name a map vertex (the plain build's rules).
template <class Side>
void ForEachEdgeSide(const TVFace& t, DWORD n, Side&& side) {
  for (int k = 0; k < 3; ++k) {
    const DWORD a = t.t[k], b = t.t[(k + 1) % 3];
    if (a == b || a >= n || b >= n) continue;
    side(k, static_cast<int>(std::min(a, b)), std::max(a, b));
  }
}

// Slots of at most this many sides find each side's edge by comparing with the edges so far,
// as the plain build does; a slot of more (a fan around one map vertex) sorts its sides by
// the other vertex instead (SlotGroups).
constexpr unsigned kFewSides = 24;

// For the m sorted sides of a slot of many: which edge each side joins, the edges numbered
// in the order first met.
class SlotGroups {
 public:
  // Groups the sides; answers the number of edges. Can throw std::bad_alloc.
  unsigned Group(const SideKey* sides, unsigned m) {
    edgeOf_.resize(m);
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
  std::vector<unsigned> edgeOf_;
  std::vector<std::uint64_t> byOther_, firsts_;
};

// The number of distinct other ends among a slot's few sides.
unsigned CountFewEdges(const SideKey* sides, unsigned m) {
  int others[kFewSides];
  unsigned edges = 0;
  for (unsigned j = 0; j < m; ++j) {
    const int h = HigherOf(sides[j]);
    unsigned e = 0;
    while (e < edges && others[e] != h) ++e;
    if (e == edges) others[edges++] = h;
  }
  return edges;
}

// Side j joins edge e of a slot: the first side makes it, a later one adds its face (once)
// and the first non-zero visibility, as the plain build's AddEdge does. False when memory
// runs out; *spilled set when a list leaves its inline pair.
[[gnu::always_inline]] inline bool JoinEdge(UVEdge& e, SideKey side, bool first, bool* spilled) {
  const int face = FaceOf(side);
  const int visBit = VisBitOf(side);
  if (first) {
    e.visible = visBit;
    e.otherVert = HigherOf(side);
    e.faces.Append(face);  // inline: cannot fail
    return true;
  }
  // Sides come in face order, so a face met again is the list's last.
  if (e.faces[e.faces.size() - 1] == face) return true;
  if (e.faces.size() >= 2) *spilled = true;
  if (!e.faces.Append(face)) return false;
  if (e.visible == 0 && visBit != 0) e.visible = visBit;
  return true;
}

// Makes the `edges` edges of a slot from its m sorted sides, in out (raw storage). Every
// edge is constructed whatever happens; false when memory ran out.
bool MakeSlotEdges(UVEdge* out, unsigned edges, const SideKey* sides, unsigned m, SlotGroups& groups,
                   bool* spilled) {
  if (m <= kFewSides) {
    int others[kFewSides];
    unsigned made = 0;
    bool ok = true;
    for (unsigned j = 0; j < m && ok; ++j) {
      const int h = HigherOf(sides[j]);
      unsigned e = 0;
      while (e < made && others[e] != h) ++e;
      if (e == made) {
        others[made++] = h;
        new (&out[e]) UVEdge();
      }
      ok = JoinEdge(out[e], sides[j], out[e].faces.empty(), spilled);
    }
    for (; made < edges; ++made) new (&out[made]) UVEdge();  // left by a failure
    return ok;
  }
  for (unsigned e = 0; e < edges; ++e) new (&out[e]) UVEdge();
  try {
    groups.Group(sides, m);  // the same groups as counted (this thread may need more room)
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (unsigned j = 0; j < m; ++j) {
    UVEdge& e = out[groups.EdgeOf(j)];
    if (!JoinEdge(e, sides[j], e.faces.empty(), spilled)) return false;
  }
  return true;
}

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
  const std::size_t slotCount = static_cast<std::size_t>(n);
  if (!tv || n == 0 || faceCount <= 0) {  // map vertices without map faces: n empty slots
    std::fill(slots_, slots_ + count_, Slot{0, 0, 0});
    return true;
  }
  const Face* faces = mesh.faces();
  const DWORD vertexCount = static_cast<DWORD>(n);
  const int pieces = threads == 1 ? 1 : threads * 4;

  // The steps below run one after another on the same threads, started once for the build.
  // Until the last step the slots hold the sides, not yet the edges: `begin` where a slot's
  // sides start, `capacity` how many there are, `count` a counter.
  BandWorkers workers(threads);
  std::unique_ptr<std::size_t[]> pieceSums(new (std::nothrow) std::size_t[static_cast<std::size_t>(pieces) + 1]);
  if (!pieceSums) return false;
  // work(f, k, lower, higher) for side k of face f, of vertices lower < higher, for every side
  // that is an edge, the faces shared out among the threads.
  auto overSides = [&](auto&& work) {
    workers.Run(faceCount, 1, [&](int first, int last, int) {
      for (int f = first; f < last; ++f)
        ForEachEdgeSide(tv[f], vertexCount,
                        [&](int k, int lower, DWORD higher) { work(f, k, lower, higher); });
    });
  };
  // work(i) for the slots of each piece, in order, a piece on one thread.
  auto overPieces = [&](auto&& work) {
    workers.Run(pieces, 1, [&](int first, int last, int worker) {
      for (int p = first; p < last; ++p)
        work(p, Piece(slotCount, pieces, p), Piece(slotCount, pieces, p + 1), worker);
    });
  };
  // pieceSums[p]: the sum of size(i) over the slots before piece p; answers the total.
  auto sumPieces = [&](auto&& size) {
    overPieces([&](int p, std::size_t first, std::size_t last, int) {
      std::size_t sum = 0;
      for (std::size_t i = first; i < last; ++i) sum += size(i);
      pieceSums[static_cast<std::size_t>(p) + 1] = sum;
    });
    pieceSums[0] = 0;
    for (int p = 0; p < pieces; ++p) pieceSums[p + 1] += pieceSums[p];
    return pieceSums[pieces];
  };

  // 1. The sides per lower vertex, counted (the slots' pages first touched on the threads),
  // and where each slot's sides start.
  overPieces([&](int, std::size_t first, std::size_t last, int) {
    std::fill(slots_ + first, slots_ + last, Slot{0, 0, 0});
  });
  overSides([&](int, int, int lower, DWORD) {
    std::atomic_ref<unsigned>(slots_[lower].count).fetch_add(1, std::memory_order_relaxed);
  });
  const std::size_t sideCount = sumPieces([&](std::size_t i) { return std::size_t{slots_[i].count}; });
  overPieces([&](int p, std::size_t first, std::size_t last, int) {
    std::size_t at = pieceSums[p];
    for (std::size_t i = first; i < last; ++i) {
      slots_[i].begin = at;
      slots_[i].capacity = slots_[i].count;
      at += slots_[i].count;
    }
  });

  // 2. Every side into its slot's part (the count runs back down to 0, so that sides come
  // in the order each thread met them), then each slot's sides sorted into the plain build's
  // order and its edges counted.
  std::unique_ptr<SideKey[]> sides(new (std::nothrow) SideKey[sideCount ? sideCount : 1]);
  if (!sides) return false;
  overSides([&](int f, int k, int lower, DWORD higher) {
    Slot& slot = slots_[lower];
    const unsigned left = std::atomic_ref<unsigned>(slot.count).fetch_sub(1, std::memory_order_relaxed);
    sides[slot.begin + slot.capacity - left] = PackSide(f, k, faces[f].getEdgeVis(k) != 0, higher);
  });
  std::atomic<bool> failed{false};
  std::vector<SlotGroups> groups;
  try {
    groups.resize(static_cast<std::size_t>(threads));
  } catch (const std::bad_alloc&) {
    return false;
  }
  overPieces([&](int, std::size_t first, std::size_t last, int worker) {
    SlotGroups& g = groups[static_cast<std::size_t>(worker)];
    try {
      for (std::size_t i = first; i < last; ++i) {
        SideKey* own = &sides[slots_[i].begin];
        const unsigned m = slots_[i].capacity;
        SortSides(own, own + m);
        slots_[i].count = m <= kFewSides ? CountFewEdges(own, m) : g.Group(own, m);
      }
    } catch (const std::bad_alloc&) {
      failed.store(true);
    }
  });
  if (failed.load()) return false;

  // 3. The edges: each slot's from its sides in order, as the plain build adds them, the
  // slots then set to their edges.
  const std::size_t edgeCount = sumPieces([&](std::size_t i) { return std::size_t{slots_[i].count}; });
  if (!Grow(edgeCount)) return false;
  edgeSize_ = edgeCount;
  spilled_ = true;  // until every edge is known to keep its faces inline
  std::atomic<bool> spilled{false};
  overPieces([&](int p, std::size_t first, std::size_t last, int worker) {
    SlotGroups& g = groups[static_cast<std::size_t>(worker)];
    std::size_t at = pieceSums[p];
    bool spilledHere = false;
    for (std::size_t i = first; i < last; ++i) {
      const SideKey* own = &sides[slots_[i].begin];
      const unsigned m = slots_[i].capacity;
      const unsigned edges = slots_[i].count;
      slots_[i] = Slot{at, edges, edges};
      UVEdge* out = edges_ + at;
      at += edges;
      if (failed.load(std::memory_order_relaxed)) {
        for (unsigned e = 0; e < edges; ++e) new (&out[e]) UVEdge();  // every edge destructible
        continue;
      }
      if (!MakeSlotEdges(out, edges, own, m, g, &spilledHere)) failed.store(true);
    }
    if (spilledHere) spilled.store(true, std::memory_order_relaxed);
  });
  spilled_ = spilled.load();
  return !failed.load();
}
