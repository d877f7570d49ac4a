// The parallel mesh build of the fast OBJ reader against the one-thread build: the same
// merged mesh (vertices, faces with visibility and material IDs, every map channel's
// vertices and faces, materials) on 1, 2, 3, 7 and 64 threads, for the real OBJ fixtures
// and for a generated file that sets the build's traps, node by node (tables kept from one
// node to the next, as the node import keeps them) and merged under a transform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "standalone/import/import_test_support.h"
#include "standalone/import/model_parts.h"
#include "standalone/import/obj_file.h"
#include "standalone/import/scene_compare.h"

namespace standalone {
namespace {

// The first difference between two merged meshes, or "".
std::string MergedDifference(const MergedMesh& a, const MergedMesh& b) {
  if (a.tooLarge != b.tooLarge) return "too large on one side only";
  if (a.materials != b.materials) return "materials";
  if (a.uvChannels != b.uvChannels) return "UV set channels";
  SceneNode rootA("root"), rootB("root");
  rootA.AddChild("mesh")->SetObject(std::make_shared<GeomObject>(Mesh(a.mesh)));
  rootB.AddChild("mesh")->SetObject(std::make_shared<GeomObject>(Mesh(b.mesh)));
  return testing::SceneDifference(rootA, rootB);
}

// Builds the file's nodes (one per object, the file's own positions) and then all of its
// meshes merged under `transform`, one-thread and parallel, and answers the first
// difference, naming the node and the thread count.
std::string BuildDifference(const ObjModel& model, const Matrix3& transform) {
  ImportReport report;
  std::vector<std::vector<MeshPiece>> nodes;
  std::vector<MeshPiece> merged;
  for (const ObjObject& object : model.objects) {
    nodes.emplace_back();
    for (const ObjMesh& mesh : object.meshes) {
      nodes.back().push_back({nullptr, {}, true, &mesh});
      merged.push_back({nullptr, transform, false, &mesh});
    }
  }
  nodes.push_back(merged);

  ModelImport plain;
  plain.report = &report;
  plain.obj = &model;
  std::vector<MergedMesh> expected;
  for (const std::vector<MeshPiece>& pieces : nodes) expected.push_back(MergeObjMeshesOneThread(plain, pieces));

  for (const int threads : {1, 2, 3, 7, 64}) {
    ModelImport import;
    import.report = &report;
    import.obj = &model;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      const std::string where = std::to_string(threads) + " threads, node " + std::to_string(n) + ": ";
      MergedMesh out;
      if (!MergeObjMeshesParallel(import, nodes[n], threads, out)) {
        // Only a node without faces is left to the one-thread build.
        if (expected[n].mesh.getNumFaces() != 0) return where + "not taken";
        continue;
      }
      if (const std::string d = MergedDifference(out, expected[n]); !d.empty()) return where + d;
    }
  }
  return "";
}

const Matrix3& Placement() {
  static const Matrix3 m = [] {
    Matrix3 t;
    t.SetRow(0, Point3(0.5f, 0.0f, 0.25f));
    t.SetRow(1, Point3(0.0f, 3.0f, 0.0f));
    t.SetRow(2, Point3(-0.125f, 0.0f, 2.0f));
    t.SetRow(3, Point3(1e3f, -7.0f, 0.1f));
    return t;
  }();
  return m;
}

TEST(ObjParallelBuild, RealFixturesBuildAsOnOneThread) {
  std::vector<std::filesystem::path> folders;
  if (const char* source = std::getenv("MAPLOOM_SOURCE_DIR")) folders.push_back(std::filesystem::path(source) / "examples");
  if (const std::string models = testing::TestModelsFolder(); !models.empty()) folders.push_back(models);
  int built = 0;
  for (const std::filesystem::path& folder : folders) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".obj" || !entry.is_regular_file()) continue;
      ObjModel model;
      std::string error;
      if (ReadObjFile(entry.path().string(), model, &error) != ObjReadResult::Read) continue;
      EXPECT_EQ(BuildDifference(model, Placement()), "") << entry.path();
      ++built;
    }
  }
  if (built == 0) GTEST_SKIP() << "no OBJ file here that the fast reader reads";
}

class ObjParallelTraps : public testing::ImportFolder {};

// A wavy grid cut into objects and groups, each setting a trap for the parallel build:
//   - shared UVs (one per position) and split UVs (a seam every 5 columns, each quad its own
//     corners), so map vertices join across faces and split at seams;
//   - quads, hexagons and 8-gons mixed with triangles (varied triangle counts per
//     polygon), several materials in one node;
//   - a position written twice (two file positions, one vertex), -0 beside +0, positions no
//     face uses, and corners reached by negative indices;
//   - a mesh without texture coordinates in a node whose other meshes have them (their map
//     vertices read 0, numbered after the others), and corners without one inside a face;
//   - texture coordinates with a third value in one object, without (or -0) in the others;
//   - values too large for a float (infinite) in a position and a texture coordinate.
std::string TrapGrid(int columns, int rows) {
  std::ostringstream t;
  t << "mtllib grid.mtl\n";
  auto at = [&](int c, int r) { return 1 + r * (columns + 1) + c; };
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) t << "v " << c << ' ' << r << ' ' << ((c * 7 + r * 3) % 5) * 0.25 << '\n';
  const int positions = (rows + 1) * (columns + 1);
  t << "v 0 0 0\nv -0 1 0\nv 1e999 2 0\nv 5 5 5\n";  // the first twice, -0, infinite, unused
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) t << "vt " << c * 0.01 << ' ' << r * 0.01 << '\n';
  const int sharedUVs = positions;
  for (int q = 0; q < 4; ++q) t << "vt " << (q & 1) << ' ' << (q >> 1) << " 0.5\n";
  t << "vt 0 0\nvt -0 0\nvt 1e999 0\nvt 0.5 0.5 -0\n";  // the last one's third value reads +0
  const int splitUV = sharedUVs + 1, zeroUV = sharedUVs + 5, infiniteUV = sharedUVs + 7, negativeZUV = sharedUVs + 8;
  auto quad = [&](int c, int r, bool split, bool withUV) {
    const int p[4] = {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
    t << 'f';
    for (int k = 0; k < 4; ++k) {
      t << ' ' << p[k];
      if (withUV) t << '/' << (split && c % 5 == 0 ? splitUV + k : at(c + (k == 1 || k == 2), r + (k >= 2)));
    }
    t << '\n';
  };
  const int third = rows / 3;
  // Object A: shared UVs, quads, groups switching materials.
  t << "o A\nusemtl M1\n";
  for (int r = 0; r < third; ++r) {
    if (r % 4 == 2) t << "g A" << r << "\nusemtl " << (r % 8 == 2 ? "M2" : "M1") << '\n';
    for (int c = 0; c < columns; ++c) quad(c, r, false, true);
  }
  // Object B: split UVs, polygons of several sizes, faces without UVs, a third UV value.
  t << "o B\nusemtl M2\n";
  for (int r = third; r < 2 * third; ++r) {
    if (r % 3 == 0) t << "usemtl M1\n";
    for (int c = 0; c + 2 < columns; c += 3) {
      const int row = r % 3;
      if (row == 0) {
        for (int k = 0; k < 3; ++k) quad(c + k, r, true, true);
      } else if (row == 1) {
        // A hexagon over two quads that visits its middle corner twice (no ear: split as a
        // fan), then a quad without UVs.
        const int h[6] = {at(c, r), at(c + 1, r), at(c + 2, r), at(c + 2, r + 1), at(c + 1, r), at(c, r + 1)};
        t << 'f';
        for (int k = 0; k < 6; ++k) t << ' ' << h[k] << '/' << at(c, r);
        t << '\n';
        quad(c + 2, r, false, false);
      } else {
        // An 8-gon around three quads' outline, with UVs on some corners only.
        const int g[8] = {at(c, r),         at(c + 1, r),     at(c + 2, r),     at(c + 3, r),
                          at(c + 3, r + 1), at(c + 2, r + 1), at(c + 1, r + 1), at(c, r + 1)};
        t << 'f';
        for (int k = 0; k < 8; ++k) {
          t << ' ' << g[k];
          if (k % 3 != 0) t << '/' << splitUV + k % 4;
        }
        t << '\n';
      }
    }
  }
  // Object C: a material whose faces have no UVs first (their map vertices read 0, numbered
  // after those of the faces with UVs), triangles by negative indices, the duplicate, -0 and
  // infinite positions and UVs.
  t << "o C\n";
  for (int r = 2 * third; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      if (r == 2 * third || r % 4 == 2) {
        if (c == 0) t << "usemtl M2\n";
        quad(c, r, false, false);
        if (c == columns - 1) t << "usemtl M1\n";
      } else if (r % 2 == 0) {
        quad(c, r, true, true);
      } else {
        const int rel = at(c, r) - (positions + 4) - 1;  // at(c, r) counted back from the end
        t << "f " << rel << "/-1 " << rel + 1 << '/' << zeroUV << ' ' << rel + columns + 1 << '/' << zeroUV + 1
          << '\n';
        t << "f " << at(c + 1, r) << '/' << negativeZUV << ' ' << at(c + 1, r + 1) << ' ' << at(c, r + 1) << '\n';
      }
    }
  t << "f " << positions + 1 << '/' << infiniteUV << ' ' << positions + 2 << '/' << zeroUV << ' '
    << positions + 3 << "/1\n";
  t << "f 1 " << positions + 1 << ' ' << positions + 2 << '\n';
  return t.str();
}

TEST_F(ObjParallelTraps, TrapGridsBuildAsOnOneThread) {
  Write("grid.mtl", "newmtl M1\nKd 1 0 0\nnewmtl M2\nKd 0 1 0\n");
  // Sizes around the build's ranges: fewer corners than threads, and several per range.
  for (const auto& [columns, rows] : {std::pair{3, 3}, std::pair{9, 6}, std::pair{40, 33}}) {
    const std::string path = Write("grid.obj", TrapGrid(columns, rows));
    ObjModel model;
    std::string error, declined;
    ASSERT_EQ(ReadObjFile(path, model, &error, &declined), ObjReadResult::Read) << error << declined;
    EXPECT_EQ(BuildDifference(model, Placement()), "") << columns << " x " << rows;
  }
}

}  // namespace
}  // namespace standalone
