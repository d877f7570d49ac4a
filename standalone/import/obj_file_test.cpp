// The fast OBJ reader against Assimp's: every file gives the same scene through both (the
// same nodes, meshes bit for bit with every channel and edge visibility, materials and
// textures, warnings), for the real OBJ fixtures, for small files that each set one trap,
// and for generated files mixing objects, groups, materials, missing and negative indices
// and polygons. Files the fast reader leaves to Assimp must still come out the same.
#include "standalone/import/obj_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "standalone/import/import_test_support.h"
#include "standalone/import/model_import.h"
#include "standalone/import/scene_compare.h"

namespace standalone {
namespace {

// The scenes of one file through both readers, and whether the fast one read it itself.
struct BothReaders {
  bool fastRead = false;
  std::string declined;
  bool okFast = false, okAssimp = false;
  std::string errorFast, errorAssimp;
  std::string difference;  // of the node import, then of the merged import
};

std::string ReportDifference(const ImportReport& a, const ImportReport& b) {
  if (a.warnings != b.warnings) return "warnings differ";
  if (a.nodes != b.nodes || a.geometricNodes != b.geometricNodes || a.faces != b.faces ||
      a.skippedPrimitives != b.skippedPrimitives || a.textures != b.textures ||
      a.missingImages != b.missingImages)
    return "report counts differ";
  return "";
}

BothReaders ReadBoth(const std::string& path) {
  BothReaders r;
  ObjModel model;
  std::string error;
  r.fastRead = ReadObjFile(path, model, &error, &r.declined) == ObjReadResult::Read;
  {
    SceneNode fast("root"), general("root");
    ImportReport fastReport, generalReport;
    r.okFast = ImportModelNodes(path, fast, &fastReport, &r.errorFast, ObjReader::Fast);
    r.okAssimp = ImportModelNodes(path, general, &generalReport, &r.errorAssimp, ObjReader::Assimp);
    if (r.okFast && r.okAssimp) {
      r.difference = testing::SceneDifference(fast, general);
      if (r.difference.empty()) r.difference = ReportDifference(fastReport, generalReport);
    }
  }
  if (r.okFast && r.okAssimp && r.difference.empty()) {
    SceneNode fast("root"), general("root");
    SceneNode* a = fast.AddChild("Merged");
    SceneNode* b = general.AddChild("Merged");
    ImportReport fastReport, generalReport;
    std::string e1, e2;
    const bool ok1 = ImportModelMerged(path, *a, &fastReport, &e1, ObjReader::Fast);
    const bool ok2 = ImportModelMerged(path, *b, &generalReport, &e2, ObjReader::Assimp);
    if (ok1 != ok2)
      r.difference = "merged: one reader failed: " + e1 + e2;
    else if (ok1)
      r.difference = testing::SceneDifference(fast, general);
    if (!r.difference.empty()) r.difference = "merged: " + r.difference;
  }
  return r;
}

// The first difference between two models of the fast reader, or "".
std::string ModelDifference(const ObjModel& a, const ObjModel& b) {
  auto same = [](const std::vector<Point3>& x, const std::vector<Point3>& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(Point3)) == 0);
  };
  if (!same(a.positions, b.positions)) return "positions";
  if (!same(a.uvs, b.uvs)) return "texture coordinates";
  if (a.materials.size() != b.materials.size()) return "material count";
  for (std::size_t i = 0; i < a.materials.size(); ++i)
    if (a.materials[i].name != b.materials[i].name ||
        a.materials[i].hasDiffuseMap != b.materials[i].hasDiffuseMap ||
        a.materials[i].diffuseMap != b.materials[i].diffuseMap)
      return "material " + std::to_string(i);
  if (a.objects.size() != b.objects.size()) return "object count";
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    const ObjObject &x = a.objects[i], &y = b.objects[i];
    if (x.name != y.name || x.meshes.size() != y.meshes.size()) return "object " + std::to_string(i);
    for (std::size_t m = 0; m < x.meshes.size(); ++m) {
      const ObjMesh &p = x.meshes[m], &q = y.meshes[m];
      if (p.material != q.material || p.faceEnd != q.faceEnd || p.position != q.position || p.uv != q.uv ||
          p.hasUVs != q.hasUVs || p.uvw != q.uvw)
        return "object " + std::to_string(i) + " mesh " + std::to_string(m);
    }
  }
  return "";
}

// The file read with its common lines in one scan and with every line the general way: the
// same result, reason for giving up, message on texture indices and model.
std::string LineReadingDifference(const std::string& path, int threads = 0) {
  ObjModel plain, general;
  std::string error, plainDeclined, generalDeclined;
  const ObjReadResult a = ReadObjFile(path, plain, &error, &plainDeclined, threads, ObjLineReading::PlainFirst);
  const ObjReadResult b = ReadObjFile(path, general, &error, &generalDeclined, threads, ObjLineReading::GeneralOnly);
  if (a != b) return "result";
  if (plainDeclined != generalDeclined) return "declined: " + plainDeclined + " / " + generalDeclined;
  if (plain.badUV != general.badUV) return "texture index message";
  return a == ObjReadResult::Read ? ModelDifference(plain, general) : "";
}

void ExpectSame(const BothReaders& r, const std::string& what) {
  EXPECT_EQ(r.okFast, r.okAssimp) << what << ": " << r.errorFast << " / " << r.errorAssimp;
  EXPECT_EQ(r.difference, "") << what;
}

// Every OBJ file of the repository's examples and of assimp-testmodels; the common ones must
// be read by the fast reader.
TEST(ObjReader, RealFixturesGiveTheSameSceneThroughBothReaders) {
  std::vector<std::filesystem::path> folders;
  if (const char* source = std::getenv("MAPLOOM_SOURCE_DIR")) folders.push_back(std::filesystem::path(source) / "examples");
  if (const std::string models = testing::TestModelsFolder(); !models.empty()) folders.push_back(models);
  if (folders.empty()) GTEST_SKIP() << "no model files here";
  const std::set<std::string> mustBeFast = {"WusonOBJ.obj",    "box.obj",         "box_longline.obj",
                                            "box_without_lineending.obj", "spider.obj", "cube_usemtl.obj",
                                            "multiple_spaces.obj",        "concave_polygon.obj", "crate.obj",
                                            "toy.obj",                    "udim.obj"};
  int checked = 0;
  for (const std::filesystem::path& folder : folders) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      const std::filesystem::path& p = entry.path();
      std::string ext = p.extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext != ".obj" || !entry.is_regular_file()) continue;
      const BothReaders r = ReadBoth(p.string());
      ExpectSame(r, p.string());
      const std::string parent = p.parent_path().filename().string();
      if (mustBeFast.count(p.filename().string()) && (parent == "OBJ" || parent == "models")) {
        EXPECT_TRUE(r.fastRead) << p << " was left to Assimp: " << r.declined;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

class ObjTraps : public testing::ImportFolder {};

// Small files, one trap each; `fast` says whether the fast reader must read the file itself.
TEST_F(ObjTraps, EachTrapGivesTheSameSceneThroughBothReaders) {
  WritePng("a.png");
  Write("lib.mtl", "newmtl A\nKd 1 0 0\nmap_Kd a.png\nnewmtl B\nillum 2\nmap_Kd .\\missing.jpg\nnewmtl C\n");
  const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  struct Case {
    const char* name;
    std::string text;
    bool fast;
  };
  const std::vector<Case> cases = {
      {"faces before any object or material", quad + "f 1 2 3\nf 1 3 4\n", true},
      {"missing vt in some faces and corners",
       quad + "vt 0.5 0.25\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\nf 1 3 4\nf 1/1 3 4/2\n", true},
      {"negative indices", quad + "vt 0 0\nvt 1 1\nf -4/-2 -3/-1 -2/-1\nv 5 5 5\nf -1 -2 -3\n", true},
      {"normals in every form", quad + "vn 0 0 1\nvt 0 0\nf 1//1 2//1 3//1\nf 1/1/1 3/1/1 4/1/1\n", true},
      {"concave and repeated-corner polygons",
       "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nf 1 2 3 4 5 6\nf 1 2 2 3\nf 6 5 4 3 2 1\n",
       true},
      {"three-value texture coordinates", quad + "vt 0 0 0.5\nvt 1 0\nf 1/1 2/2 3/1\no B\nf 1/2 3/2 4/2\n",
       true},
      {"material library then usemtl and back",
       "mtllib lib.mtl\n" + quad +
           "f 1 2 3\nusemtl B\nf 1 3 4\nusemtl A\nf 1 2 4\nusemtl A\nf 2 3 4\nusemtl B\nf 1 2 3\n",
       true},
      {"usemtl twice before faces, unknown material",
       "mtllib lib.mtl\n" + quad + "o X\nusemtl A\nusemtl B\nf 1 2 3\nusemtl Nowhere\nf 1 3 4\n", true},
      {"groups, a repeated group, an empty object",
       "mtllib lib.mtl\n" + quad + "o Empty\ng G1\nusemtl A\nf 1 2 3\ng G1\nf 1 3 4\ng G2\nf 2 3 4\n", true},
      {"mtllib after an object without faces", "o First\nmtllib lib.mtl\n" + quad + "g Second\nf 1 2 3\n",
       true},
      {"material in force carries into new objects",
       "mtllib lib.mtl\n" + quad + "o P\nusemtl A\nf 1 2 3\no Q\nf 1 3 4\n", true},
      {"numbers: signs, exponents, -0, long fractions",
       "v -0 +0.5 1e2\nv 1.123456789012345678 -2.5E-3 33.000001\nv 7.77777 123456.789 0.25\nvt -0 "
       "0.333333333\n"
       "f 1/1 2/1 3/1\n",
       true},
      {"CRLF line ends and tabs", "v 0 0 0\r\nv 1 0 0\r\nv\t0\t1\t0\r\nf 1 2 3\r\n", true},
      {"two objects share positions", quad + "o A\nf 1 2 3\no B\nf 1 3 4\n", true},
      // Left to Assimp, and still the same scene.
      {"vertex colours", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n", false},
      {"lines and points", quad + "f 1 2 3\nl 1 3\np 2\n", false},
      {"repeated object name", quad + "o A\nf 1 2 3\no B\nf 1 3 4\no A\nf 2 3 4\n", false},
      {"number starting with its point", "v .25 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", false},
      {"numbers with commas", "v 0,5 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", false},
      {"index beyond the vertices", quad + "f 1 2 9\n", false},
      {"index one past the last vertex", quad + "f 1 2 3\nf 1 3 5\n", false},
      {"a face of two corners", quad + "f 1 2 3\nf 1 2\n", false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string path = Write("case" + std::to_string(i) + ".obj", cases[i].text);
    const BothReaders r = ReadBoth(path);
    ExpectSame(r, cases[i].name);
    EXPECT_EQ(r.fastRead, cases[i].fast) << cases[i].name << ": " << r.declined;
    EXPECT_EQ(LineReadingDifference(path), "") << cases[i].name;
  }
}

// Lines near the edges of the one-scan forms, each read both ways (one scan first, and every
// line the general way) with the same outcome: read alike, or given up on for the same
// reason with the same message.
TEST_F(ObjTraps, LinesAtTheEdgesOfTheOneScanFormsReadAsTheGeneralWay) {
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\n";
  const std::vector<std::string> lines = {
      "v 1 2 3 \n",                      // trailing blank
      "v\t1\t2\t3\r\n",                  // tabs, CRLF
      "v 1 2 3\r \n",                    // a carriage return inside the line
      "v 1 2 3\r\r\n",                   // two
      "v 1 2\n",                         // a value missing
      "v 1 2 3 4\n",                     // one too many
      "v 1234567890123456789 0 0\n",     // 19 integer digits
      "v 123456789012345678 0 0\n",      // 18
      "v 0.1234567890123456789 -0.000000000000000001 0\n",  // more than 15 fraction digits
      "v 1. 2 3\n",                      // ending in its point
      "v -.5 2 3\n",                     // starting with it
      "v 1e3 2E-2 +3\n",                 // exponents and a plus sign
      "v 1,5 2 3\n",                     // a comma
      "v 1x 2 3\n",                      // a letter
      "vt 0.5\n",                        // one value
      "vt 0.5 0.25 0.125\n",             // three
      "vt 0.5 0.25 0.125 1\n",           // four
      "vn 0 0 1 0\n",                    // a normal of four
      "  v 1 2 3\n",                     // leading blanks
      "f 3 2 1\nf 1 2 3\n",              // two faces
      "f 1/1/1 2/2/1 3/1/1\n",
      "f 1//1 2//1 3//1\n",
      "f 1/1 2 3/2\n",                    // texture indices for some corners
      "f 1/ 2 3\n",                      // an empty texture index
      "f 1/1/ 2 3\n",                    // an empty normal index
      "f 1/1/1/1 2 3\n",                 // a fourth part
      "f +1 2 3\n",                      // a plus sign
      "f -1 -2 -3\n",                    // negative
      "f 0 1 2\n",                       // index 0
      "f 1 2 4\n",                       // one past the last vertex so far
      "f 1/3 2/1 3/1\n",                 // one past the last texture coordinate so far
      "f 1//2 2//1 3//1\n",              // one past the last normal so far
      "f 1 2\n",                         // two corners
      "f 1 2 3 \r\n",                    // trailing blank and CRLF
      "f 01 002 3\n",                    // leading zeros
      "f 12345678901 2 3\n",             // eleven digits
      // The corners a face line is counted to have before it is read, by its words:
      "  f 1 2 3\n",                     // leading blanks
      "\tf\t1\t2\t3\t\n",                 // tabs all round
      "f 1 2 3\r\r\n",                    // a carriage return as a word of its own
      "f 1 2 3 \r 1\n",                  // and inside the line
      "fo 1 2 3\n",                      // a key that only starts with f
      "f\n",                             // no corner
      "f   \r\n",                         // only blanks
      "#f 1 2 3\nf 1 2 3 1 2 3 1 2 3 1 2 3 1 2\n",  // a comment, then a face of 17 corners
  };
  // Read on one thread and cut into 2, 3, 7 and 64 pieces (pieces of a line or two each).
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string path = Write("edge" + std::to_string(i) + ".obj", tri + lines[i] + "f 1 2 3\n");
    for (const int threads : {0, 1, 2, 3, 7, 64}) EXPECT_EQ(LineReadingDifference(path, threads), "") << lines[i] << threads;
  }
}

// Generated files: random objects, groups, materials, faces of 3 to 7 corners in every index
// form, negative indices, texture coordinates of two or three values. A fixed seed, so a
// failure repeats; most files must be read by the fast reader itself, and reading a file on
// several threads must give the model one thread gives.
TEST_F(ObjTraps, GeneratedFilesGiveTheSameSceneThroughBothReaders) {
  WritePng("a.png");
  Write("lib.mtl", "newmtl A\nmap_Kd a.png\nnewmtl B\nKd 0 1 0\nnewmtl C\nmap_Kd b.png\n");
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto number = [&]() {
    switch (pick(5)) {
      case 0:
        return std::to_string(pick(5) - 2);
      case 1:
        return std::string("-0");
      case 2:
        return std::to_string(pick(2000) - 1000) + "." + std::to_string(100000 + pick(900000));
      case 3:
        return std::to_string(pick(9)) + "." + std::to_string(pick(1000)) + "e-" + std::to_string(pick(4));
      default:
        return "0." + std::to_string(pick(1000000));
    }
  };
  int fast = 0;
  const int files = 150;
  for (int file = 0; file < files; ++file) {
    std::string text;
    if (pick(3)) text += pick(4) == 0 ? "o Start\nmtllib lib.mtl\n" : "mtllib lib.mtl\n";
    int positions = 0, uvs = 0, normals = 0, objects = 0;
    std::string group;
    const int statements = 5 + pick(30);
    for (int s = 0; s < statements; ++s) {
      const int kind = pick(12);
      if (kind < 3) {
        text += "v " + number() + " " + number() + " " + number() + "\n";
        ++positions;
      } else if (kind < 5) {
        text += "vt " + number() + " " + number() + (pick(3) == 0 ? " " + number() : "") + "\n";
        ++uvs;
      } else if (kind == 5) {
        text += "vn 0 0 1\n";
        ++normals;
      } else if (kind == 6) {
        if (pick(2) && !group.empty())
          text += "g " + group + "\n";  // the current group again
        else {
          group = "G" + std::to_string(objects++);
          text += (pick(2) ? "g " : "o ") + group + "\n";
        }
      } else if (kind == 7) {
        static const char* const names[] = {"A", "B", "C", "Other"};
        text += std::string("usemtl ") + names[pick(4)] + "\n";
      } else if (kind == 8) {
        text += pick(2) ? "s 1\n" : "s off\n";
      } else if (positions >= 3) {
        const int corners = 3 + pick(5);
        const int form = pick(4);  // v, v/vt, v//vn, v/vt/vn
        text += "f";
        for (int c = 0; c < corners; ++c) {
          const int v = pick(positions);
          text += " " + (pick(4) == 0 ? std::to_string(v - positions) : std::to_string(v + 1));
          const bool withUV = (form == 1 || form == 3) && uvs > 0 && pick(6) != 0;
          if (withUV) text += "/" + std::to_string(pick(uvs) + 1);
          if ((form == 2 || form == 3) && normals > 0)
            text += (withUV ? "/" : "//") + std::to_string(pick(normals) + 1);
        }
        text += "\n";
      }
    }
    text += "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\n";  // at least one face
    const std::string path = Write("gen" + std::to_string(file) + ".obj", text);
    const BothReaders r = ReadBoth(path);
    ExpectSame(r, "generated file " + std::to_string(file) + ":\n" + text);
    // The file cut into 1, 2, 3, 7 and 64 pieces read on as many threads: the same model.
    ObjModel one;
    std::string error;
    const ObjReadResult oneResult = ReadObjFile(path, one, &error, nullptr, 1);
    for (const int threads : {1, 2, 3, 7, 64})
      EXPECT_EQ(LineReadingDifference(path, threads), "") << threads << " threads, file " << file;
    for (const int threads : {2, 3, 7, 64}) {
      ObjModel many;
      EXPECT_EQ(ReadObjFile(path, many, &error, nullptr, threads), oneResult)
          << threads << " threads, file " << file;
      if (oneResult == ObjReadResult::Read) {
        EXPECT_EQ(ModelDifference(many, one), "") << threads << " threads, file " << file;
      }
    }
    if (!r.difference.empty() || r.okFast != r.okAssimp) break;  // one file to read is enough
    fast += r.fastRead;
  }
  EXPECT_GT(fast, files * 3 / 4) << "the fast reader left most generated files to Assimp";
}

// A file of several megabytes is read in bands on several threads: every position must
// come out as written, with no byte lost or doubled where the bands meet, whatever line the
// band edges fall in (the line lengths vary).
TEST_F(ObjTraps, ALargeFileReadInBandsKeepsEveryValue) {
  constexpr int kPositions = 600000;  // about 12 MB
  std::string text;
  text.reserve(std::size_t{kPositions} * 21);
  for (int i = 0; i < kPositions; ++i) text += "v " + std::to_string(i) + " 0." + std::to_string(i % 97) + " -2\n";
  text += "f 1 2 3\nf -1 -2 -3\n";
  ObjModel model;
  std::string error;
  ASSERT_EQ(ReadObjFile(Write("large.obj", text), model, &error), ObjReadResult::Read) << error;
  ASSERT_EQ(model.positions.size(), std::size_t{kPositions});
  int wrong = 0;
  for (int i = 0; i < kPositions; ++i) {
    const Point3& p = model.positions[static_cast<std::size_t>(i)];
    const float y = std::stof("0." + std::to_string(i % 97));
    if (p.x != static_cast<float>(i) || p.y != y || p.z != -2.0f) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  ASSERT_EQ(model.objects.size(), 1u);
  EXPECT_EQ(model.objects[0].meshes[0].position,
            (std::vector<std::uint32_t>{0, 1, 2, kPositions - 1, kPositions - 2, kPositions - 3}));
}

}  // namespace
}  // namespace standalone
