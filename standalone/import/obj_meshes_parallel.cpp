// The mesh of one node from the fast OBJ reader's meshes, built on several threads with the
// numbering of the one-thread build (MergeObjMeshesOneThread), which joins corner by corner:
// - Vertices. Equal positions form a class (value_classes.h); a class's vertex number is the
//   count of classes whose first corner comes before its first corner, found by a lowest
//   corner per class and a count of first corners per range of corners.
// - Faces. Every polygon of n corners gives n - 2 triangles, so each polygon's first
//   triangle is known from its first corner and the polygons are triangulated apart.
// - Map vertices of channel 1, keyed by (vertex, value): the triangle corners ("slots") of
//   faces with a map face in face order, then those of faces without one (whose value is 0)
//   in face order, as the one-thread build meets them. Each vertex's first slot in that
//   order stands for its slots of the same value; the others (at seams) are grouped by
//   vertex, each group sorted by (value class, order). The first slot of each key is
//   numbered by the count of first slots before it in that order.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "standalone/import/import_workers.h"
#include "standalone/import/mesh_builder.h"
#include "standalone/import/model_parts.h"
#include "standalone/import/polygon_triangulation.h"
#include "standalone/import/value_classes.h"

namespace standalone {

struct ObjJoinTables {
  explicit ObjJoinTables(int threads) : asked(threads), workers(threads) {}
  int asked;
  ImportWorkers workers;
  // Positions as the pieces place them (unless they are the file's own) and their classes.
  bool placedReady = false;
  bool identity = true;
  Matrix3 transform;
  std::vector<Point3> placed;
  std::unique_ptr<std::uint32_t[]> positionClass;
  std::unique_ptr<std::uint32_t[]> firstUse;  // per class: first corner of the node using it; kNone between nodes
  std::unique_ptr<std::uint32_t[]> vertexOf;  // per class: its vertex in the node being built
  // Classes of the texture coordinates, and the class of the value (0, 0, 0).
  bool uvReady = false;
  std::unique_ptr<std::uint32_t[]> uvClass;
  std::uint32_t zeroClass = 0;
};

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// A slot's texture coordinate: its index, with kFlatUV when its third value reads 0; kNoUV
// for a corner without one, kUnset for a corner of a face without a map face.
constexpr std::uint32_t kNoUV = ObjModel::kNoUV;
constexpr std::uint32_t kUnset = 0xFFFFFFFEu;
constexpr std::uint32_t kFlatUV = 0x80000000u;
constexpr std::size_t kMaxCount = static_cast<std::size_t>(std::numeric_limits<int>::max());

bool SameTransform(const Matrix3& a, const Matrix3& b) {
  for (int r = 0; r < 4; ++r) {
    const Point3 x = a.GetRow(r), y = b.GetRow(r);
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

void LowerTo(std::uint32_t& slot, std::uint32_t value) {
  std::atomic_ref<std::uint32_t> at(slot);
  std::uint32_t seen = at.load(std::memory_order_relaxed);
  while (value < seen && !at.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

// One mesh with faces and where its corners, polygons and triangles start in the node's.
struct Part {
  const ObjMesh* mesh;
  std::size_t corner, polygon, triangle;
  WORD matId;
};

// The part holding element `index`, counted by `start`.
std::size_t PartOf(const std::vector<Part>& parts, std::size_t index, std::size_t Part::*start) {
  auto it = std::upper_bound(parts.begin(), parts.end(), index,
                             [start](std::size_t i, const Part& p) { return i < p.*start; });
  return static_cast<std::size_t>(it - parts.begin()) - 1;
}

// Exclusive prefix sums of counts, in place; answers the total.
std::size_t PrefixSums(std::vector<std::size_t>& counts) {
  std::size_t total = 0;
  for (std::size_t& c : counts) {
    const std::size_t n = c;
    c = total;
    total += n;
  }
  return total;
}

void SortSmall(std::uint64_t* first, std::uint64_t* last) {
  if (last - first > 32) {
    std::sort(first, last);
    return;
  }
  for (std::uint64_t* i = first + 1; i < last; ++i)
    for (std::uint64_t* j = i; j > first && j[-1] > *j; --j) std::swap(j[-1], *j);
}

}  // namespace

bool MergeObjMeshesParallel(ModelImport& import, const std::vector<MeshPiece>& pieces, int threads,
                            MergedMesh& result) {
  const ObjModel& model = *import.obj;
  // One transform for every piece with faces.
  const MeshPiece* first = nullptr;
  for (const MeshPiece& piece : pieces) {
    if (piece.objMesh->position.empty()) continue;
    if (!first)
      first = &piece;
    else if (piece.identity != first->identity || (!piece.identity && !SameTransform(piece.transform, first->transform)))
      return false;
  }
  if (!first || model.positions.size() >= kNone || model.uvs.size() >= kFlatUV - 2) return false;

  // Materials as the one-thread build finds them; the parts and their starts.
  MergedMesh out;
  std::vector<Part> parts;
  std::size_t corners = 0, polygons = 0, triangles = 0;
  bool anyUV = false;
  for (const MeshPiece& piece : pieces) {
    const ObjMesh& m = *piece.objMesh;
    if (m.position.empty()) continue;
    parts.push_back({&m, corners, polygons, triangles, ObjMaterialId(out, m)});
    corners += m.position.size();
    polygons += m.faceEnd.size();
    triangles += m.position.size() - 2 * m.faceEnd.size();
    anyUV = anyUV || m.hasUVs;
  }
  // Slot orders run to 6 x triangles within 32 bits.
  if (corners >= kNone || triangles >= kNone / 6) return false;

  std::shared_ptr<ObjJoinTables>& kept = import.objTables;
  if (!kept || kept->asked != threads) kept = std::make_shared<ObjJoinTables>(threads);
  ObjJoinTables& t = *kept;
  ImportWorkers& workers = t.workers;
  // A few ranges a thread, so that uneven ones even out.
  const std::size_t ranges = 4 * static_cast<std::size_t>(workers.threads());
  try {
    // Positions placed and joined once for every node of the file with the same placement.
    const std::size_t n = model.positions.size();
    if (!t.placedReady || t.identity != first->identity ||
        (!first->identity && !SameTransform(t.transform, first->transform))) {
      t.placedReady = false;
      t.identity = first->identity;
      t.transform = first->transform;
      t.placed.clear();
      if (!t.identity) {
        t.placed.resize(n);
        workers.ForRanges(n, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
          for (std::size_t i = begin; i < end; ++i) t.placed[i] = t.transform.PointTransform(model.positions[i]);
        });
      }
      t.positionClass = UnfilledArray<std::uint32_t>(n);
      ValueClasses(t.identity ? model.positions.data() : t.placed.data(), n, workers, t.positionClass.get());
      t.firstUse = UnfilledArray<std::uint32_t>(n);
      workers.ForRanges(n, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
        std::fill(t.firstUse.get() + begin, t.firstUse.get() + end, kNone);
      });
      t.vertexOf = UnfilledArray<std::uint32_t>(n);
      t.placedReady = true;
    }
    const Point3* values = t.identity ? model.positions.data() : t.placed.data();
    const std::uint32_t* positionClass = t.positionClass.get();

    // Calls f(file position, node corner) for the corners [begin, end) of the node.
    auto forCorners = [&parts](std::size_t begin, std::size_t end, auto&& f) {
      if (begin >= end) return;
      for (std::size_t k = PartOf(parts, begin, &Part::corner), g = begin; g < end; ++k) {
        const Part& p = parts[k];
        const std::size_t stop = std::min(end, p.corner + p.mesh->position.size());
        const std::uint32_t* position = p.mesh->position.data() - p.corner;
        for (; g < stop; ++g) f(position[g], g);
      }
    };

    // Vertices: the first corner of each class, then the classes numbered in that order.
    workers.ForRanges(corners, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
      forCorners(begin, end, [&](std::uint32_t p, std::size_t g) {
        LowerTo(t.firstUse[positionClass[p]], static_cast<std::uint32_t>(g));
      });
    });
    std::vector<std::size_t> base(ranges, 0);
    workers.ForRanges(corners, ranges, [&](std::size_t r, std::size_t begin, std::size_t end) {
      std::size_t count = 0;
      forCorners(begin, end, [&](std::uint32_t p, std::size_t g) { count += t.firstUse[positionClass[p]] == g; });
      base[r] = count;
    });
    const std::size_t vertexCount = PrefixSums(base);
    if (vertexCount > kMaxCount) {
      workers.ForRanges(corners, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
        forCorners(begin, end, [&](std::uint32_t p, std::size_t) {
          std::atomic_ref<std::uint32_t>(t.firstUse[positionClass[p]]).store(kNone, std::memory_order_relaxed);
        });
      });
      out.tooLarge = true;
      result = std::move(out);
      return true;
    }
    out.mesh.setNumVerts(static_cast<int>(vertexCount));
    Point3* verts = out.mesh.verts();
    workers.ForRanges(corners, ranges, [&](std::size_t r, std::size_t begin, std::size_t end) {
      std::size_t next = base[r];
      forCorners(begin, end, [&](std::uint32_t p, std::size_t g) {
        const std::uint32_t c = positionClass[p];
        if (t.firstUse[c] != g) return;
        t.vertexOf[c] = static_cast<std::uint32_t>(next);
        verts[next++] = values[p];
      });
    });

    // Faces: the polygons triangulated apart, each into its own triangles; the first-corner
    // table cleared for the next node on the way.
    out.mesh.setNumFaces(static_cast<int>(triangles));
    Face* faces = out.mesh.faces();
    const std::size_t slots = 3 * triangles;
    const auto slotUV = UnfilledArray<std::uint32_t>(anyUV ? slots : 0);
    workers.ForRanges(polygons, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
      if (begin >= end) return;
      std::vector<Point3> polygon;
      std::vector<DWORD> vertex;
      std::vector<PolygonTriangle> pieceTriangles;
      TriangulationScratch scratch;
      for (std::size_t k = PartOf(parts, begin, &Part::polygon), g = begin; g < end; ++k) {
        const Part& part = parts[k];
        const ObjMesh& m = *part.mesh;
        const std::size_t stop = std::min(end, part.polygon + m.faceEnd.size());
        for (; g < stop; ++g) {
          const std::size_t f = g - part.polygon;
          const std::uint32_t firstCorner = f == 0 ? 0 : m.faceEnd[f - 1], endCorner = m.faceEnd[f];
          polygon.clear();
          vertex.clear();
          for (std::uint32_t c = firstCorner; c < endCorner; ++c) {
            std::uint32_t& use = t.firstUse[positionClass[m.position[c]]];
            const DWORD v = t.vertexOf[positionClass[m.position[c]]];
            std::atomic_ref<std::uint32_t>(use).store(kNone, std::memory_order_relaxed);
            vertex.push_back(v);
            polygon.push_back(verts[v]);
          }
          TriangulatePolygon(polygon, pieceTriangles, scratch);
          std::size_t tri = part.triangle + firstCorner - 2 * f;
          for (const PolygonTriangle& pt : pieceTriangles) {
            Face& face = faces[tri];
            for (int i = 0; i < 3; ++i) face.v[i] = vertex[static_cast<std::size_t>(pt.corner[i])];
            face.flags = pt.edges & EDGE_ALL;
            face.setMatID(part.matId);
            if (anyUV)
              for (int i = 0; i < 3; ++i) {
                std::uint32_t s = kUnset;
                if (m.hasUVs) {
                  s = m.uv[firstCorner + static_cast<std::uint32_t>(pt.corner[i])];
                  if (s != kNoUV && !m.uvw) s |= kFlatUV;
                }
                slotUV[3 * tri + static_cast<std::size_t>(i)] = s;
              }
            ++tri;
          }
        }
      }
    });

    if (anyUV) {
      // Map vertices: classes of the texture coordinates, once for the file.
      if (!t.uvReady) {
        t.uvClass = UnfilledArray<std::uint32_t>(model.uvs.size());
        ValueClasses(model.uvs.data(), model.uvs.size(), workers, t.uvClass.get());
        t.zeroClass = static_cast<std::uint32_t>(model.uvs.size());
        for (std::size_t i = 0; i < model.uvs.size(); ++i)
          if (SameJoinValue(model.uvs[i], Point3{})) {
            t.zeroClass = t.uvClass[i];
            break;
          }
        t.uvReady = true;
      }
      auto classOf = [&](std::uint32_t s) { return s >= kUnset ? t.zeroClass : t.uvClass[s & ~kFlatUV]; };
      auto valueOf = [&](std::uint32_t s) {
        if (s >= kUnset) return Point3{};
        Point3 v = model.uvs[s & ~kFlatUV];
        if (s & kFlatUV) v.z = 0.0f;
        return v;
      };
      // The order the one-thread build meets a slot in, and back.
      auto orderOf = [&](std::size_t s) {
        return static_cast<std::uint32_t>(slotUV[s] == kUnset ? slots + s : s);
      };
      auto slotOf = [slots](std::uint32_t order) { return order >= slots ? order - slots : std::size_t{order}; };
      auto vertexOfSlot = [faces](std::size_t s) { return faces[s / 3].v[s % 3]; };

      // Each vertex's first slot (in the build's order) stands for every slot of the vertex
      // with the same value, which is most of them.
      auto firstSlot = UnfilledArray<std::uint32_t>(vertexCount);
      auto start = UnfilledArray<std::uint32_t>(vertexCount + 1);  // per vertex: its other slots, then their start
      workers.ForRanges(vertexCount + 1, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
        std::fill(firstSlot.get() + begin, firstSlot.get() + std::min(end, vertexCount), kNone);
        std::fill(start.get() + begin, start.get() + end, 0u);
      });
      workers.ForRanges(slots, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) LowerTo(firstSlot[vertexOfSlot(s)], orderOf(s));
      });
      const auto repOf = UnfilledArray<std::uint32_t>(slots);
      std::vector<std::size_t> others(ranges, 0);
      workers.ForRanges(slots, ranges, [&](std::size_t r, std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) {
          const DWORD v = vertexOfSlot(s);
          const std::size_t lead = slotOf(firstSlot[v]);
          if (classOf(slotUV[s]) == classOf(slotUV[lead])) {
            repOf[s] = static_cast<std::uint32_t>(lead);
          } else {
            repOf[s] = kNone;
            ++others[r];
            std::atomic_ref<std::uint32_t>(start[v]).fetch_add(1, std::memory_order_relaxed);
          }
        }
      });
      firstSlot.reset();
      if (PrefixSums(others) > 0) {
        // The other slots grouped by vertex as (class, order) entries; in each group sorted,
        // the first slot of each class stands for the rest.
        std::uint32_t sum = 0;
        for (std::size_t v = 0; v <= vertexCount; ++v) {
          const std::uint32_t k = start[v];
          start[v] = sum;
          sum += k;
        }
        std::vector<std::uint32_t> cursor(start.get(), start.get() + vertexCount);
        const auto entries = UnfilledArray<std::uint64_t>(sum);
        workers.ForRanges(slots, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
          for (std::size_t s = begin; s < end; ++s) {
            if (repOf[s] != kNone) continue;
            const std::uint32_t at =
                std::atomic_ref<std::uint32_t>(cursor[vertexOfSlot(s)]).fetch_add(1, std::memory_order_relaxed);
            entries[at] = (std::uint64_t{classOf(slotUV[s])} << 32) | orderOf(s);
          }
        });
        cursor = {};
        workers.ForRanges(vertexCount, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
          for (std::size_t v = begin; v < end; ++v) {
            std::uint64_t* const last = entries.get() + start[v + 1];
            std::uint64_t* g = entries.get() + start[v];
            SortSmall(g, last);
            while (g < last) {
              const std::uint64_t key = *g >> 32;
              const std::uint32_t rep = static_cast<std::uint32_t>(slotOf(static_cast<std::uint32_t>(*g)));
              for (; g < last && (*g >> 32) == key; ++g) repOf[slotOf(static_cast<std::uint32_t>(*g))] = rep;
            }
          }
        });
      }
      start.reset();
      // Numbers: faces with a map face first, then the others, each in face order.
      std::vector<std::size_t> setBase(ranges, 0), unsetBase(ranges, 0);
      workers.ForRanges(slots, ranges, [&](std::size_t r, std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s)
          if (repOf[s] == s) ++(slotUV[s] == kUnset ? unsetBase : setBase)[r];
      });
      const std::size_t setCount = PrefixSums(setBase);
      const std::size_t mapCount = setCount + PrefixSums(unsetBase);
      if (mapCount > kMaxCount) {
        out.tooLarge = true;
        result = std::move(out);
        return true;
      }
      out.mesh.setMapSupport(1, true, true);
      out.mesh.setNumMapVerts(1, static_cast<int>(mapCount));
      Point3* mapVerts = out.mesh.mapVerts(1);
      TVFace* mapFaces = out.mesh.mapFaces(1);
      workers.ForRanges(slots, ranges, [&](std::size_t r, std::size_t begin, std::size_t end) {
        std::size_t nextSet = setBase[r], nextUnset = setCount + unsetBase[r];
        for (std::size_t s = begin; s < end; ++s) {
          if (repOf[s] != s) continue;
          const std::size_t number = slotUV[s] == kUnset ? nextUnset++ : nextSet++;
          mapFaces[s / 3].t[s % 3] = static_cast<DWORD>(number);
          mapVerts[number] = valueOf(slotUV[s]);
        }
      });
      workers.ForRanges(slots, ranges, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s)
          if (repOf[s] != s) mapFaces[s / 3].t[s % 3] = mapFaces[repOf[s] / 3].t[repOf[s] % 3];
      });
    }
  } catch (...) {
    kept.reset();  // its first-corner table may be left half set
    throw;
  }
  result = std::move(out);
  return true;
}

}  // namespace standalone
