// The --json report against its schema (docs/check-report.schema.json), read by Python's
// jsonschema (Debian: python3-jsonschema), for reports with and without the optional parts;
// and the table's order: failing nodes first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "standalone/check/check_fixtures.h"
#include "standalone/check/check_report.h"
#include "standalone/check/check_rules.h"

namespace check {
namespace {

// A Python with jsonschema, or empty.
std::string SchemaPython() {
  // The system's interpreter comes first because a different python3 found through PATH may lack
  // the module. The import itself is the test: a failure exits nonzero.
  for (const char* python : {"/usr/bin/python3", "python3"})
    if (std::system((std::string(python) + " -c 'import jsonschema' 2>/dev/null").c_str()) == 0) return python;
  return "";
}

// Whether the JSON text is valid under the schema; the validator's message in *message.
bool Validates(const std::string& python, const std::string& text, std::string* message) {
  // A writable array, as mkstemp puts the generated name over the X's.
  char path[] = "/tmp/maploom-check-report-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  // mkstemp was needed just to create a unique file; the stream below opens it again by name.
  close(fd);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python reads it.
  std::ofstream(path) << text;
  // The schema is checked first, so a malformed one fails here too. An exception makes Python exit
  // nonzero, and 2>&1 sends its traceback down the pipe into *message.
  const std::string command = python +
                              " -c 'import json, sys, jsonschema\n"
                              "schema = json.load(open(sys.argv[1]))\n"
                              "jsonschema.Draft7Validator.check_schema(schema)\n"
                              "jsonschema.validate(json.load(open(sys.argv[2])), schema)' " MAPLOOM_SOURCE_DIR
                              "/docs/check-report.schema.json " +
                              path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  message->clear();
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) *message += buffer;
  // pclose waits for the command and returns its status; -1 stands in when the pipe never opened,
  // so that also counts as invalid.
  const int status = pipe ? pclose(pipe) : -1;
  unlink(path);
  return status == 0;
}

FileCheck Checked(const CheckSettings& settings) {
  DrawnLayout l;
  // Seven faces in four islands: this plain square, a mirrored one 0.001 to its right, one
  // reaching past u = 1, and a triangle whose corners lie on one line. The counts expected by the
  // tests below follow from these shapes.
  l.Rectangle(0.1, 0.1, 0.2, 0.2);
  l.Rectangle(0.201, 0.1, 0.3, 0.2, 2, true);
  l.Rectangle(0.9, 0.1, 1.2, 0.2);
  l.Lone({0.5f, 0.5f, 0}, {0.6f, 0.6f, 0}, {0.7f, 0.7f, 0});
  FileCheck file;
  // The quotes in the name make the JSON escaping part of the test.
  file.file = "scene \"one\".obj";
  file.settings = settings;
  NodeCheck node;
  node.name = "Box";
  EXPECT_TRUE(CheckLayout(l.Input(), settings, &node.report));
  node.failing = FailingChecks(node.report, kFailAll);
  file.nodes.push_back(node);
  // This node never goes through CheckLayout, so its optional measurements stay unset and the null
  // branches of the JSON are written as well.
  NodeCheck empty;
  empty.name = "Empty";
  file.nodes.push_back(empty);
  file.skipped.push_back({"Camera mesh", "it has no map channel 1"});
  return file;
}

TEST(CheckReport, JsonFollowsTheSchema) {
  const std::string python = SchemaPython();
  if (python.empty()) GTEST_SKIP() << "no Python with jsonschema (Debian: python3-jsonschema)";
  CheckSettings plain, full;
  // Switches on the parts that `plain` leaves out or writes as null: udim_border, close_pairs and
  // density_outliers.
  full.udimTiles = true;
  full.minPadding = 4;
  full.density = std::pair(10.0, 200.0);
  for (const CheckSettings& settings : {plain, full}) {
    const std::string text = ReportJson(Checked(settings));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    std::string message;
    EXPECT_TRUE(Validates(python, text, &message)) << text << "\n" << message;
  }
  // The validator does refuse: a report without its version, and one with a count below 0.
  nlohmann::json broken = nlohmann::json::parse(ReportJson(Checked(plain)));
  broken.erase("schema");
  std::string message;
  // Validates also returns false when the command cannot run; the valid reports accepted above
  // show that it can.
  EXPECT_FALSE(Validates(python, broken.dump(), &message));
  broken = nlohmann::json::parse(ReportJson(Checked(plain)));
  broken["nodes"][0]["flipped"] = -1;
  EXPECT_FALSE(Validates(python, broken.dump(), &message));
}

TEST(CheckReport, JsonCarriesTheFindings) {
  CheckSettings s;
  s.minPadding = 4;
  const nlohmann::json report = nlohmann::json::parse(ReportJson(Checked(s)));
  EXPECT_EQ(report["schema"], 1);
  EXPECT_EQ(report["file"], "scene \"one\".obj");
  const nlohmann::json& box = report["nodes"][0];
  // Three rectangles of two triangles and the lone one make 7. Both triangles of the third
  // rectangle touch u = 1.2, hence 2 outside, and both of the mirrored one count as flipped.
  EXPECT_EQ(box["faces"], 7);
  EXPECT_EQ(box["flipped"], 2);
  EXPECT_EQ(box["outside"], 2);
  EXPECT_EQ(box["zero_area"], 1);
  EXPECT_EQ(box["udim_border"], nullptr);
  EXPECT_EQ(box["island_count"], 4);
  EXPECT_EQ(box["min_gap"]["islands"], nlohmann::json::array({0, 1}));
  // The gap is 0.201 - 0.2 across 1024 texels, about 1.02. Coordinates are floats, so the result
  // is off by roughly 1e-5 texels, well inside the tolerance.
  EXPECT_NEAR(box["min_gap"]["texels"].get<double>(), 0.001 * 1024, 1e-3);
  // At 1.02 texels the first two islands are under the padding of 4; the others lie much farther
  // apart. This is also what puts "padding" in the failed list.
  EXPECT_EQ(box["close_pairs"].size(), 1u);
  EXPECT_EQ(box["failed"], nlohmann::json::array({"flipped", "outside", "padding", "zero-area"}));
  EXPECT_EQ(report["skipped"][0]["name"], "Camera mesh");
}

// Islands that touch bleed from the full-size texture on: the table says mip 0, not nothing.
//
//   +-----+-----+   two squares sharing the side at u = 0.3
//   |  A  |  B  |
//   +-----+-----+
TEST(CheckReport, TableSaysTouchingIslandsBleedAtMipZero) {
  DrawnLayout l;
  // Each Rectangle call adds its own map vertices, so the squares stay two islands although their
  // sides coincide.
  l.Rectangle(0.1, 0.1, 0.3, 0.3);
  l.Rectangle(0.3, 0.1, 0.5, 0.3);
  FileCheck file;
  file.file = "touching.obj";
  NodeCheck node;
  node.name = "Pair";
  ASSERT_TRUE(CheckLayout(l.Input(), file.settings, &node.report));
  file.nodes.push_back(node);
  const std::string table = ReportTable(file);
  EXPECT_NE(table.find(", min gap 0.00 texels (islands 0, 1), bleeds at mip 0"), std::string::npos) << table;
}

TEST(CheckReport, TableListsFailingNodesFirstAndProblemsFirst) {
  FileCheck file = Checked(CheckSettings{});
  // Puts the clean node first in the input; without the swap the order check would pass even if
  // nothing were sorted.
  std::swap(file.nodes[0], file.nodes[1]);
  const std::string table = ReportTable(file);
  const std::size_t box = table.find("  Box "), empty = table.find("  Empty ");
  ASSERT_NE(box, std::string::npos);
  ASSERT_NE(empty, std::string::npos);
  EXPECT_LT(box, empty) << table;
  // Four spaces follow "Box": two pad it to the width of "Empty" and two separate the columns. The
  // default settings ask for no padding, so no close pairs are listed.
  EXPECT_NE(table.find("Box    FAIL 2 flipped, 2 outside, 1 zero-area | 7 faces, 4 islands"), std::string::npos)
      << table;
  EXPECT_NE(table.find("Camera mesh: not checked: it has no map channel 1"), std::string::npos) << table;
}

TEST(CheckRules, FailOnAndDensityRange) {
  std::string error;
  EXPECT_EQ(ParseFailOn("all", &error), unsigned(kFailAll));
  EXPECT_EQ(ParseFailOn("overlap,outside", &error), unsigned(kFailOverlap | kFailOutside));
  EXPECT_EQ(ParseFailOn("zero-area,udim-border", &error), unsigned(kFailZeroArea | kFailUdimBorder));
  // An empty list, a misspelt name, an empty item at either end and the wrong case must each give
  // no value, rather than a mask of the parts that were understood.
  for (const char* bad : {"", "overlaps", "flipped,", ",flipped", "ALL"}) {
    EXPECT_FALSE(ParseFailOn(bad, &error)) << bad;
    EXPECT_NE(error.find("is not a check"), std::string::npos);
  }
  EXPECT_EQ(ParseDensityRange("10:20.5"), std::pair(10.0, 20.5));
  // Equal bounds are a valid range, and 0 is allowed as the lower one.
  EXPECT_EQ(ParseDensityRange("0:0"), std::pair(0.0, 0.0));
  // Refused are a missing part, reversed bounds, a negative bound, a third number, a stray space
  // and values that are not finite.
  for (const char* bad : {"10", "20:10", ":5", "5:", "-1:5", "a:b", "1:2:3", "1 :2", "nan:5", "1:inf"})
    EXPECT_FALSE(ParseDensityRange(bad)) << bad;
}

}  // namespace
}  // namespace check
