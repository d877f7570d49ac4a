// The UV edge table on small hand-made layouts: shared edges, seams, degenerate sides,
// visibility bits, missing channels, out-of-range map indices, and the invariants every
// build keeps.
#include "layout/uv_edge_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kChannel = 1;

struct MapFace {
  DWORD t0, t1, t2;
  DWORD flags;
};

// A mesh whose channel kChannel has mapVerts map vertices and the given map faces (the
// geometry is irrelevant to the table).
Mesh MakeMesh(int mapVerts, const std::vector<MapFace>& faces) {
  Mesh mesh;
  mesh.setNumVerts(3);
  mesh.setNumFaces(static_cast<int>(faces.size()));
  mesh.setMapSupport(kChannel, true);
  mesh.setNumMapVerts(kChannel, mapVerts);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    mesh.faces()[f].flags = faces[f].flags;
    TVFace& tv = mesh.mapFaces(kChannel)[f];
    tv.t[0] = faces[f].t0;
    tv.t[1] = faces[f].t1;
    tv.t[2] = faces[f].t2;
  }
  return mesh;
}

// Checks what holds for every table, then prints it: "slot: other(visible)[faces] ...",
// slots without a list left out, "; " between slots.
std::string Dump(const UVEdgeTable& table) {
  std::ostringstream out;
  const int n = table.Count();
  for (int i = 0; i < n; ++i) {
    const UVEdgeList edges = table.Edges(i);
    EXPECT_EQ(table.HasList(i), !edges.empty()) << "slot " << i;
    if (edges.empty()) continue;
    if (out.tellp() > 0) out << "; ";
    out << i << ":";
    std::set<int> others;
    for (const UVEdge& e : edges) {
      EXPECT_GT(e.otherVert, i) << "slot " << i;
      EXPECT_LT(e.otherVert, n) << "slot " << i;
      EXPECT_TRUE(others.insert(e.otherVert).second) << "edge " << i << "-" << e.otherVert << " twice";
      EXPECT_FALSE(e.faces.empty());
      std::set<int> faces(e.faces.begin(), e.faces.end());
      EXPECT_EQ(faces.size(), e.faces.size()) << "a face twice on edge " << i << "-" << e.otherVert;
      out << " " << e.otherVert << "(" << e.visible << ")[";
      for (std::size_t k = 0; k < e.faces.size(); ++k) out << (k ? " " : "") << e.faces[k];
      out << "]";
    }
  }
  if (n > 0) {
    EXPECT_FALSE(table.HasList(n - 1)) << "the highest map vertex is never a lower end";
  }
  EXPECT_FALSE(table.HasList(-1));
  EXPECT_FALSE(table.HasList(n));
  EXPECT_TRUE(table.Edges(n).empty());
  return out.str();
}

struct BuildCase {
  const char* name;
  int mapVerts;
  std::vector<MapFace> faces;
  std::string expected;
};

TEST(UVEdgeTable, BuildsTheDistinctEdgesOfTheLayout) {
  const std::vector<BuildCase> cases = {
      // 0---1      f0 = (0, 1, 2), f1 = (2, 1, 3): the side 1-2 is shared, met in opposite
      //  \ / \     directions; f1's invisible sides add nothing to the visibility of 1-2.
      //   2---3
      {"shared edge, opposite directions", 4,
       {{0, 1, 2, EDGE_ALL}, {2, 1, 3, 0}},
       "0: 1(1)[0] 2(4)[0]; 1: 2(2)[0 1] 3(0)[1]; 2: 3(0)[1]"},
      {"shared edge, same direction", 4,
       {{0, 1, 2, EDGE_ALL}, {1, 2, 3, 0}},
       "0: 1(1)[0] 2(4)[0]; 1: 2(2)[0 1] 3(0)[1]; 2: 3(0)[1]"},
      // A seam: the faces meet on the mesh, but f1 uses its own map vertices 3 and 4 for
      // the corners f0 calls 1 and 2, so there are two open edges where the faces touch.
      {"seam", 6,
       {{0, 1, 2, EDGE_ALL}, {4, 3, 5, EDGE_ALL}},
       "0: 1(1)[0] 2(4)[0]; 1: 2(2)[0]; 3: 4(1)[1] 5(2)[1]; 4: 5(4)[1]"},
      // (a, a, b): the side a-a is no edge; a-b comes from the side t[1]-t[2] (bit 2), and
      // bit 4 of the side t[2]-t[0] does nothing: the face is already on the edge.
      {"degenerate side, bits 2 and 4", 2, {{0, 0, 1, EDGE_B | EDGE_C}}, "0: 1(2)[0]"},
      {"degenerate side, bit 4 only", 2, {{0, 0, 1, EDGE_C}}, "0: 1(0)[0]"},
      {"all corners on one vertex", 3, {{1, 1, 1, EDGE_ALL}}, ""},
      // f0 leaves 0-2 invisible, f1 (2, 3, 0) marks it with its third side.
      {"visibility 0, then bit 4", 4,
       {{0, 1, 2, 0}, {2, 3, 0, EDGE_C}},
       "0: 1(0)[0] 2(4)[0 1] 3(0)[1]; 1: 2(0)[0]; 2: 3(0)[1]"},
      // f0 marks 1-2 with bit 2, f1 (1, 2, 3) with bit 1: the first non-zero bit stays.
      {"bit 2, then bit 1", 4,
       {{0, 1, 2, EDGE_B}, {1, 2, 3, EDGE_A}},
       "0: 1(0)[0] 2(0)[0]; 1: 2(2)[0 1] 3(0)[1]; 2: 3(0)[1]"},
      // Four faces on the edge 0-1 (a fin): the faces spill out of the inline pair, in order.
      {"four faces on one edge", 6,
       {{0, 1, 2, 0}, {1, 0, 3, 0}, {0, 1, 4, EDGE_A}, {1, 0, 5, EDGE_A}},
       "0: 1(1)[0 1 2 3] 2(0)[0] 3(0)[1] 4(0)[2] 5(0)[3]; 1: 2(0)[0] 3(0)[1] 4(0)[2] 5(0)[3]"},
      // Map vertex 4 is used by no face: no list, like the highest one.
      {"unused map vertex", 6, {{0, 5, 2, EDGE_ALL}}, "0: 5(1)[0] 2(4)[0]; 2: 5(2)[0]"},
      // Indices from a broken file: every side that names a map vertex past the channel's
      // count (3 here) is skipped, the rest of the face still counts.
      {"out-of-range map indices", 3,
       {{0, 1, 9, EDGE_ALL}, {0xFFFFFFFFu, 2, 1, EDGE_ALL}, {3, 4, 5, EDGE_ALL}},
       "0: 1(1)[0]; 1: 2(2)[1]"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    UVEdgeTable table;
    table.BuildFromMesh(MakeMesh(c.mapVerts, c.faces), kChannel);
    EXPECT_EQ(table.Count(), c.mapVerts);
    EXPECT_EQ(Dump(table), c.expected);
  }
}

// The list order is the order edges were first met, not the order of their other vertex:
// a fan around map vertex 0 met as 0-5, 0-1, 0-4, 0-2, 0-3. Many edges in one slot also
// move their face lists as the slot grows.
TEST(UVEdgeTable, ListsKeepTheOrderFirstMet) {
  const std::vector<MapFace> fan = {
      {0, 5, 1, EDGE_ALL}, {0, 1, 4, EDGE_ALL}, {0, 4, 2, EDGE_ALL}, {0, 2, 3, EDGE_ALL}, {0, 3, 5, EDGE_ALL}};
  UVEdgeTable table;
  table.BuildFromMesh(MakeMesh(6, fan), kChannel);
  EXPECT_EQ(Dump(table),
            "0: 5(1)[0 4] 1(4)[0 1] 4(4)[1 2] 2(4)[2 3] 3(4)[3 4]; 1: 5(2)[0] 4(2)[1]; 2: 4(2)[2] 3(2)[3]; "
            "3: 5(2)[4]");
}

TEST(UVEdgeTable, ChannelsTheMeshLacksLeaveTheTableAsItWas) {
  const Mesh mesh = MakeMesh(4, {{0, 1, 2, EDGE_ALL}, {2, 1, 3, 0}});
  UVEdgeTable table;
  table.BuildFromMesh(mesh, kChannel);
  const std::string built = Dump(table);
  for (int channel : {kChannel + 1, 0, -1, MAX_MESHMAPS, 1 << 30}) {
    SCOPED_TRACE(channel);
    table.BuildFromMesh(mesh, channel);
    EXPECT_EQ(table.Count(), 4);
    EXPECT_EQ(Dump(table), built);
  }
}

TEST(UVEdgeTable, ChannelWithoutMapFacesGivesEmptySlots) {
  Mesh mesh = MakeMesh(4, {{0, 1, 2, EDGE_ALL}, {2, 1, 3, 0}});
  mesh.setMapSupport(7, true, /*withFaces=*/false);
  mesh.setNumMapVerts(7, 9);
  UVEdgeTable table;
  table.BuildFromMesh(mesh, kChannel);  // the earlier contents are released by the next build
  table.BuildFromMesh(mesh, 7);
  EXPECT_EQ(table.Count(), 9);
  EXPECT_EQ(Dump(table), "");

  // Map vertices 0 and map faces: every face's sides are out of range.
  UVEdgeTable none;
  none.BuildFromMesh(MakeMesh(0, {{0, 1, 2, EDGE_ALL}}), kChannel);
  EXPECT_EQ(none.Count(), 0);
}

TEST(UVEdgeTable, ClearReleasesEverything) {
  UVEdgeTable table;
  table.BuildFromMesh(MakeMesh(8, {{0, 1, 2, EDGE_ALL}, {5, 6, 7, EDGE_ALL}, {0, 1, 3, 0}, {1, 0, 4, 0}}),
                      kChannel);
  ASSERT_FALSE(table.HasList(3));  // an empty slot between lists
  ASSERT_TRUE(table.HasList(5));
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_FALSE(table.HasList(0));
  EXPECT_TRUE(table.Edges(0).empty());
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
}

// AddEdge on its own: the same rules as a build, and a call naming no slot changes nothing.
TEST(UVEdgeTable, AddEdgeDirectly) {
  UVEdgeTable table;
  table.BuildFromMesh(MakeMesh(4, {}), kChannel);
  ASSERT_EQ(table.Count(), 4);
  table.AddEdge(1, 3, 7, 0);
  table.AddEdge(1, 3, 7, 2);  // same face again: not even the visibility changes
  table.AddEdge(1, 3, 8, 4);
  table.AddEdge(1, 2, 8, 1);
  table.AddEdge(1, 3, 9, 1);
  table.AddEdge(4, 5, 0, 1);   // past the last slot
  table.AddEdge(-1, 2, 0, 1);  // before the first
  table.AddEdge(2, 2, 0, 1);   // not an edge
  EXPECT_EQ(Dump(table), "1: 3(4)[7 8 9] 2(1)[8]");
}

// A layout of every kind of trouble, built on any number of threads, gives the table the
// plain build gives, slot by slot and edge by edge: random faces over few map vertices (edges
// shared by many faces, both directions), a fan of 40 faces around map vertex 0 met in a
// shuffled order (a slot of many sides), faces with a repeated corner, sides past the
// channel's map vertices, and random visibility.
Mesh Tangle() {
  constexpr int kMapVerts = 300;
  std::mt19937 random(12);
  std::uniform_int_distribution<DWORD> vert(0, kMapVerts - 1), flags(0, EDGE_ALL), pick(0, 9);
  std::vector<MapFace> faces;
  std::vector<DWORD> ring(40);
  std::iota(ring.begin(), ring.end(), 1);
  std::shuffle(ring.begin(), ring.end(), random);
  for (int f = 0; f < 3000; ++f) {
    MapFace face{vert(random) % 60, vert(random) % 60, vert(random), flags(random)};
    if (f % 50 == 0) face.t1 = face.t0;                      // a repeated corner
    if (f % 77 == 0) face.t2 = kMapVerts + pick(random);     // past the map vertices
    if (f % 13 == 0) face = {0, ring[f / 13 % 40], ring[(f / 13 + 1) % 40], face.flags};  // the fan
    faces.push_back(face);
  }
  return MakeMesh(kMapVerts, faces);
}

TEST(UVEdgeTable, AnyThreadCountBuildsThePlainTable) {
  const Mesh mesh = Tangle();
  UVEdgeTable plain;
  plain.BuildFromMeshOneByOne(mesh, kChannel);
  const std::string expected = Dump(plain);
  ASSERT_GT(plain.Edges(0).size(), 40u);  // the fan's slot is one of many sides
  for (int threads : {1, 2, 3, 7, 64}) {
    SCOPED_TRACE(threads);
    UVEdgeTable table;
    table.BuildFromMesh(MakeMesh(2, {{0, 1, 0, EDGE_ALL}}), kChannel, threads);  // rebuilt over an earlier table
    table.BuildFromMesh(mesh, kChannel, threads);
    EXPECT_EQ(table.Count(), plain.Count());
    EXPECT_EQ(Dump(table), expected);
  }
  UVEdgeTable table;
  table.BuildFromMesh(mesh, kChannel);
  EXPECT_EQ(Dump(table), expected);
}

// Copies of edges and tables are deep: clearing the original keeps the copy whole.
TEST(UVEdgeTable, CopiesAreIndependent) {
  UVEdgeTable table;
  table.BuildFromMesh(MakeMesh(6, {{0, 1, 2, 0}, {1, 0, 3, 0}, {0, 1, 4, 0}, {1, 0, 5, 0}}), kChannel);
  const std::string built = Dump(table);
  UVEdgeTable copy = table;
  UVEdge edge = table.Edges(0)[0];
  table.Clear();
  EXPECT_EQ(Dump(copy), built);
  ASSERT_EQ(edge.faces.size(), 4u);
  EXPECT_EQ(edge.faces[3], 3);
  UVEdge assigned;
  assigned = edge;
  assigned = UVEdge(assigned);
  EXPECT_EQ(std::vector<int>(assigned.faces.begin(), assigned.faces.end()), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
