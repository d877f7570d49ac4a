// The command line's own parts on small drawn fixtures: merging nodes (material IDs and
// slots, missing channels, world transforms), UDIM tiles (which tile a face belongs to),
// strict decimal numbers and "did you mean" hints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "standalone/cli/message_policy.h"
#include "standalone/cli/render_options.h"
#include "standalone/cli/scene_nodes.h"
#include "standalone/cli/suggest.h"
#include "standalone/cli/udim_tiles.h"

namespace {

using standalone::GeomObject;
using standalone::Material;
using standalone::MultiMaterial;
using standalone::SceneNode;
using standalone::StdMaterial;

// A one-triangle mesh per face list: faces[i] has material ID ids[i]; channel 1 always,
// channel 2 only when asked.
Mesh Triangles(const std::vector<WORD>& ids, bool channel2) {
  Mesh mesh;
  const int n = static_cast<int>(ids.size());
  mesh.setNumVerts(3 * n);
  mesh.setNumFaces(n);
  mesh.setMapSupport(1);
  if (channel2) mesh.setMapSupport(2);
  mesh.setNumMapVerts(1, 3 * n);
  if (channel2) mesh.setNumMapVerts(2, 3 * n);
  for (int f = 0; f < n; ++f) {
    for (int k = 0; k < 3; ++k) {
      mesh.setVert(3 * f + k, Point3{float(k == 1), float(k == 2), 0});
      mesh.faces()[f].v[k] = static_cast<DWORD>(3 * f + k);
      mesh.mapFaces(1)[f].t[k] = static_cast<DWORD>(3 * f + k);
      mesh.mapVerts(1)[3 * f + k] = Point3{0.1f * f + 0.01f * k, 0.5f, 0};
      if (channel2) {
        mesh.mapFaces(2)[f].t[k] = static_cast<DWORD>(3 * f + k);
        mesh.mapVerts(2)[3 * f + k] = Point3{0.7f, 0.7f, 0};
      }
    }
    mesh.faces()[f].setMatID(ids[f]);
  }
  return mesh;
}

// A: a standard material, one face with ID 5 (a standard material ignores it);
// B: a three-slot multi/sub-object material, faces with IDs 0 and 4 (4 mod 3 = slot 2),
//    channel 2, moved by (10, 0, 0), vertex 1 selected;
// C: no material.
// Merged: slots [A's, B's 1, B's 2, B's 3, none]; IDs A 0, B 1 and 2, C 4.
TEST(MergeNodes, SlotsAndMaterialIdsOfDifferentMaterials) {
  SceneNode root("root");
  auto standard = std::make_shared<StdMaterial>();
  auto multi = std::make_shared<MultiMaterial>();
  for (int i = 0; i < 3; ++i) multi->slots.push_back(std::make_shared<StdMaterial>());
  SceneNode* a = standalone::AddMeshNode(root, "A", Triangles({5}, false));
  a->SetMaterial(standard);
  SceneNode* b = standalone::AddMeshNode(root, "B", Triangles({0, 4}, true));
  b->SetMaterial(multi);
  Matrix3 moved;
  moved.SetTrans(Point3{10, 0, 0});
  b->SetTransform(moved);
  static_cast<GeomObject*>(b->object())->mesh().vertSel().Set(1);
  SceneNode* c = standalone::AddMeshNode(root, "C", Triangles({7}, false));

  SceneNode* merged = standalone::MergeNodes(root, {a, b, c}, "A+B+C");
  auto* material = dynamic_cast<MultiMaterial*>(merged->material());
  ASSERT_NE(material, nullptr);
  const std::vector<Material*> slots{standard.get(), multi->slots[0].get(), multi->slots[1].get(),
                                     multi->slots[2].get(), nullptr};
  ASSERT_EQ(material->slots.size(), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(material->slots[i].get(), slots[i]) << i;

  const Mesh& mesh = static_cast<GeomObject*>(merged->object())->mesh();
  ASSERT_EQ(mesh.getNumFaces(), 4);
  ASSERT_EQ(mesh.getNumVerts(), 12);
  const WORD ids[] = {0, 1, 2, 4};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(mesh.faces()[f].getMatID(), ids[f]) << f;
  // B's vertices in world space, after A's three.
  EXPECT_EQ(mesh.verts()[3 + 1].x, 11.0f);
  EXPECT_EQ(mesh.verts()[1].x, 1.0f);
  EXPECT_TRUE(mesh.vertSel()[3 + 1]);
  EXPECT_FALSE(mesh.vertSel()[1]);
  EXPECT_EQ(merged->GetObjectTM(0).GetTrans().x, 0.0f);
  // Channel 1: every node's map vertices in order, map faces offset.
  EXPECT_EQ(mesh.getNumMapVerts(1), 12);
  EXPECT_EQ(mesh.mapFaces(1)[3].t[0], 9u);
  EXPECT_FLOAT_EQ(mesh.mapVerts(1)[9].x, 0.0f);
  // Channel 2, which only B has: A's and C's faces point at one spare vertex at 0, 0, 0.
  ASSERT_TRUE(mesh.mapSupport(2));
  ASSERT_EQ(mesh.getNumMapVerts(2), 7);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(mesh.mapFaces(2)[0].t[k], 6u);
    EXPECT_EQ(mesh.mapFaces(2)[3].t[k], 6u);
    EXPECT_EQ(mesh.mapFaces(2)[2].t[k], static_cast<DWORD>(3 + k));
  }
  EXPECT_EQ(mesh.mapVerts(2)[6].x, 0.0f);
  EXPECT_FALSE(mesh.mapSupport(3));
}

TEST(MergeNodes, OneSharedMaterialKeepsItAndTheIds) {
  SceneNode root("root");
  auto shared = std::make_shared<MultiMaterial>();
  shared->slots.resize(2);
  SceneNode* a = standalone::AddMeshNode(root, "A", Triangles({3}, false));
  SceneNode* b = standalone::AddMeshNode(root, "B", Triangles({1, 6}, false));
  a->SetMaterial(shared);
  b->SetMaterial(shared);
  SceneNode* merged = standalone::MergeNodes(root, {a, b}, "A+B");
  EXPECT_EQ(merged->material(), shared.get());
  const Mesh& mesh = static_cast<GeomObject*>(merged->object())->mesh();
  const WORD ids[] = {3, 1, 6};
  for (int f = 0; f < 3; ++f) EXPECT_EQ(mesh.faces()[f].getMatID(), ids[f]) << f;
}

// The tile of a face is that of its layout centroid: a centroid on a tile's edge belongs to
// the tile beyond it; u from 10 on, v below 0, non-finite UVs and map vertices the channel
// lacks belong to none.
TEST(UdimTiles, EachFaceGoesToTheTileOfItsCentroid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float u, v;  // the centroid (all three corners there)
    int udim;    // 0: outside every tile
  };
  const Case cases[] = {{0.5f, 0.5f, 1001},  {1.0f, 0.5f, 1002}, {9.5f, 0.5f, 1010}, {0.5f, 1.0f, 1011},
                        {9.99f, 2.5f, 1030}, {10.0f, 0.5f, 0},   {-0.01f, 0.5f, 0},  {0.5f, -0.5f, 0},
                        {nan, 0.5f, 0},      {0.5f, INFINITY, 0}};
  for (const Case& c : cases) {
    Mesh mesh;
    mesh.setNumVerts(3);
    mesh.setNumFaces(1);
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, 3);
    for (int k = 0; k < 3; ++k) {
      mesh.mapFaces(1)[0].t[k] = static_cast<DWORD>(k);
      mesh.mapVerts(1)[k] = Point3{c.u, c.v, 0};
    }
    long long outside = -1;
    const std::vector<standalone::UdimTile> tiles = standalone::SplitIntoUdimTiles(mesh, 1, &outside);
    if (c.udim == 0) {
      EXPECT_TRUE(tiles.empty()) << c.u << ", " << c.v;
      EXPECT_EQ(outside, 1) << c.u << ", " << c.v;
    } else {
      ASSERT_EQ(tiles.size(), 1u) << c.u << ", " << c.v;
      EXPECT_EQ(tiles[0].udim, c.udim) << c.u << ", " << c.v;
      EXPECT_EQ(outside, 0);
      const Point3 moved = standalone::TileMesh(mesh, 1, tiles[0]).mapVerts(1)[0];
      EXPECT_GE(moved.x, 0.0f);
      EXPECT_LT(moved.x, 1.0f);
      EXPECT_GE(moved.y, 0.0f);
      EXPECT_LT(moved.y, 1.0f);
    }
  }
}

// Three faces in tiles 1002, 1001, 1002 (and one naming a map vertex that is not there):
// tile 1001 holds face 1, tile 1002 faces 0 and 2 in order, with their other channels' map
// faces and material IDs; the layout's map vertices move by the tile's corner.
TEST(UdimTiles, ATileKeepsItsFacesInOrderInEveryChannel) {
  Mesh mesh;
  mesh.setNumVerts(3);
  mesh.setNumFaces(4);
  mesh.setMapSupport(1);
  mesh.setMapSupport(3);
  mesh.setNumMapVerts(1, 6);
  mesh.setNumMapVerts(3, 1);
  const float u[] = {1.2f, 1.4f, 1.3f, 0.2f, 0.4f, 0.3f};
  for (int i = 0; i < 6; ++i) mesh.mapVerts(1)[i] = Point3{u[i], 0.5f, 0};
  const DWORD corners[4][3] = {{0, 1, 2}, {3, 4, 5}, {2, 1, 0}, {0, 1, 99}};
  for (int f = 0; f < 4; ++f) {
    for (int k = 0; k < 3; ++k) {
      mesh.faces()[f].v[k] = static_cast<DWORD>(k);
      mesh.mapFaces(1)[f].t[k] = corners[f][k];
    }
    mesh.mapFaces(3)[f].t[0] = static_cast<DWORD>(f);  // marks the face in another channel
    mesh.faces()[f].setMatID(static_cast<WORD>(10 + f));
  }
  long long outside = 0;
  const std::vector<standalone::UdimTile> tiles = standalone::SplitIntoUdimTiles(mesh, 1, &outside);
  EXPECT_EQ(outside, 1);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].udim, 1001);
  EXPECT_EQ(tiles[1].udim, 1002);
  const Mesh first = standalone::TileMesh(mesh, 1, tiles[0]),
             second = standalone::TileMesh(mesh, 1, tiles[1]);
  ASSERT_EQ(first.getNumFaces(), 1);
  ASSERT_EQ(second.getNumFaces(), 2);
  EXPECT_EQ(first.faces()[0].getMatID(), 11);
  EXPECT_EQ(second.faces()[0].getMatID(), 10);
  EXPECT_EQ(second.faces()[1].getMatID(), 12);
  EXPECT_EQ(second.mapFaces(3)[1].t[0], 2u);
  EXPECT_EQ(second.mapFaces(1)[1].t[0], 2u);
  EXPECT_NEAR(second.mapVerts(1)[0].x, 0.2f, 1e-6f);
  EXPECT_NEAR(first.mapVerts(1)[3].x, 0.2f, 1e-6f);
  EXPECT_EQ(mesh.mapVerts(1)[0].x, 1.2f);  // the mesh itself is unchanged
}

TEST(ParseDecimal, DecimalDigitsOnlyWithinTheLimits) {
  struct Case {
    const char* text;
    long long value;  // -1: refused
  };
  const Case cases[] = {{"0", 0},         {"010", 10},
                        {"65535", 65535}, {"65536", -1},
                        {"", -1},         {"-", -1},
                        {"-5", -1},       {"+5", -1},
                        {"0x40", -1},     {"6.5", -1},
                        {" 5", -1},       {"5 ", -1},
                        {"1e3", -1},      {"99999999999999999999", -1}};
  for (const Case& c : cases) {
    const std::optional<long long> value = standalone::ParseDecimal(c.text, 0, 65535);
    if (c.value < 0)
      EXPECT_FALSE(value.has_value()) << '"' << c.text << '"';
    else
      EXPECT_EQ(value.value_or(-1), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(standalone::ParseDecimal("-5", -10, 10).value_or(0), -5);
}

TEST(Nearest, LikelyTyposOnly) {
  const std::vector<std::string> commands{"render", "info", "studio"};
  const std::vector<std::string> options{"--width", "--height", "--node", "--no-texture", "--texture", "-o"};
  struct Case {
    std::string word;
    const std::vector<std::string>& candidates;
    std::string nearest;
  };
  const Case cases[] = {{"rendr", commands, "render"},
                        {"ifno", commands, "info"},
                        {"--widht", options, "--width"},
                        {"--no-textur", options, "--no-texture"},
                        {"--hieght", options, "--height"},
                        {"--x", options, ""},
                        {"draw", commands, ""},
                        {"--colour", options, ""}};
  for (const Case& c : cases) EXPECT_EQ(standalone::Nearest(c.word, c.candidates), c.nearest) << c.word;
}

TEST(OutputPattern, FieldsAndPlainFileNames) {
  EXPECT_EQ(standalone::ExpandOutputPattern("out/{stem}-{node}.{udim}.png", "car", "Body", "1002"),
            "out/car-Body.1002.png");
  EXPECT_EQ(standalone::ExpandOutputPattern("{stem}.{udim}.png", "car", "", ""), "car.{udim}.png");
  EXPECT_EQ(standalone::ExpandOutputPattern("x/{node}.png", "", "../etc/a\\b", ""), "x/.._etc_a_b.png");
  EXPECT_EQ(standalone::ExpandOutputPattern("x/{node}.png", "", "..", ""), "x/__.png");
  EXPECT_EQ(standalone::ExpandOutputPattern("{stem}{stem}", "a", "", ""), "aa");
  // Names from the model file with control characters in them stay one plain name.
  EXPECT_EQ(standalone::ExpandOutputPattern("x/{node}.png", "", "two\nlines\r\t\x7f", ""), "x/two_lines___.png");
}

// The one question (the spline's Time Warning, OK or Cancel) from a script: standard input a
// pipe that would answer "y". OK only with consent (--yes, or --spline itself); without it
// the answer is Cancel and the pipe is never read, as if nobody were there to ask.
TEST(MessagePolicy, AQuestionIsDeclinedWhenNobodyIsAtATerminal) {
  const standalone::MessageBoxRecord question{"Time Warning", "This may take a while.", MB_OKCANCEL, IDOK};
  const int savedStdin = dup(STDIN_FILENO);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "y\n", 2), 2);
  close(pipeFds[1]);
  dup2(pipeFds[0], STDIN_FILENO);
  const int declined = standalone::MessagePolicy(false, true).Answer(question);
  const int consented = standalone::MessagePolicy(true, true).Answer(question);
  char left[4] = {};
  const ssize_t unread = read(STDIN_FILENO, left, sizeof left);
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);
  close(pipeFds[0]);
  EXPECT_EQ(declined, IDCANCEL);
  EXPECT_EQ(consented, IDOK);
  EXPECT_EQ(std::string(left, unread > 0 ? static_cast<std::size_t>(unread) : 0), "y\n");
}

}  // namespace
