// maploom check end to end, through the plug-in module's check fill: drawn OBJ fixtures with
// known answers, the exit codes, --image writing the same fill render --fill check draws,
// a batch whose reports come out whole and in file order, and (in a build without the
// Extras) the refusal of a module that has no check fill.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standalone/imageio/image_file.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs maploom with args, its standard output and error into files of the folder (standard
// output into `output` when given).
Outcome Maploom(const fs::path& dir, std::vector<std::string> args, const char* output = nullptr) {
  const std::string outFile = output ? output : (dir / "stdout.txt").string(), errFile = (dir / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string program = MAPLOOM_BINARY;
  std::vector<char*> argv{program.data()};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (!output) outcome.out = Slurp(outFile);
  outcome.err = Slurp(errFile);
  return outcome;
}

// An OBJ of squares (two triangles each, map vertices of their own) in one object, in
// texels of a 1024 x 1024 texture: {u0, v0, u1, v1, mirrored}.
struct Square {
  double u0, v0, u1, v1;
  bool mirrored = false;
};
void WriteSquares(const fs::path& path, const std::vector<Square>& squares, const std::string& extra = "") {
  std::ofstream obj(path);
  obj << "o Sheet\n";
  for (const Square& s : squares)
    for (const auto& [u, v] : {std::pair(s.u0, s.v0), std::pair(s.u1, s.v0), std::pair(s.u1, s.v1), std::pair(s.u0, s.v1)})
      obj << "v " << u / 1024 << " " << v / 1024 << " 0\nvt " << u / 1024 << " " << v / 1024 << "\n";
  int k = 1;
  for (const Square& s : squares) {
    auto corner = [&](int i) { return std::to_string(k + i) + "/" + std::to_string(k + i); };
    if (s.mirrored)
      obj << "f " << corner(0) << " " << corner(2) << " " << corner(1) << "\nf " << corner(0) << " " << corner(3) << " "
          << corner(2) << "\n";
    else
      obj << "f " << corner(0) << " " << corner(1) << " " << corner(2) << "\nf " << corner(0) << " " << corner(2) << " "
          << corner(3) << "\n";
    k += 4;
  }
  obj << extra;
}

class CheckCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("maploom_check_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    // clean: two squares 16 texels apart. problems: a mirrored square, two overlapping
    // squares, a square across u = 1 and a zero-area face (the last face, its own island).
    WriteSquares(dir / "clean.obj", {{384, 384, 512, 512}, {528, 384, 656, 512}});
    WriteSquares(dir / "problems.obj",
                 {{100, 100, 200, 200, true}, {300, 100, 400, 200}, {350, 150, 450, 250}, {1000, 600, 1100, 700}},
                 "v 0.5 0.9 0\nv 0.6 0.9 0\nv 0.7 0.9 0\nvt 0.5 0.9\nvt 0.6 0.9\nvt 0.7 0.9\nf 17/17 18/18 19/19\n");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(CheckCommand, FixturesThroughTheModule) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the module is built without the Extras";
  struct Case {
    const char* file;
    long long faces, flipped, overlapping, outside, zeroArea;
    int islands;
    double gap;
    int mip;
  };
  for (const Case& c : {Case{"clean.obj", 4, 0, 0, 0, 0, 2, 16, 5}, Case{"problems.obj", 9, 2, 4, 2, 1, 5, 0, 0}}) {
    SCOPED_TRACE(c.file);
    const Outcome o = Maploom(dir, {"check", Path(c.file), "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json report = nlohmann::json::parse(o.out);
    ASSERT_EQ(report["nodes"].size(), 1u);
    const nlohmann::json& n = report["nodes"][0];
    EXPECT_EQ(n["size"], nlohmann::json::array({1024, 1024}));
    EXPECT_EQ(n["faces"], c.faces);
    EXPECT_EQ(n["flipped"], c.flipped);
    EXPECT_EQ(n["overlapping"], c.overlapping);
    EXPECT_EQ(n["outside"], c.outside);
    EXPECT_EQ(n["zero_area"], c.zeroArea);
    EXPECT_EQ(n["unplaced"], 0);
    EXPECT_EQ(n["island_count"], c.islands);
    EXPECT_NEAR(n["min_gap"]["texels"].get<double>(), c.gap, 1e-3);
    EXPECT_EQ(n["first_bleeding_mip"], c.mip);
  }
}

TEST_F(CheckCommand, ExitCodes) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the module is built without the Extras";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;  // in standard error, or "" for nothing in particular
  };
  const std::string clean = Path("clean.obj"), problems = Path("problems.obj");
  const std::vector<Case> cases = {
      {{clean, "--fail-on", "all"}, 0, ""},
      {{clean, "--fail-on", "padding", "--min-padding", "16"}, 0, ""},
      {{clean, "--fail-on", "padding", "--min-padding", "16.5"}, 3, ""},
      {{clean, "--fail-on", "density", "--density", "1000:1100"}, 0, ""},
      {{clean, "--fail-on", "density", "--density", "2000:3000"}, 3, ""},
      {{problems, "--fail-on", "overlap"}, 3, ""},
      {{problems, "--fail-on", "flipped,zero-area"}, 3, ""},
      {{problems, "--fail-on", "udim-border", "--tiles", "udim"}, 3, ""},
      {{problems}, 0, ""},
      {{problems, "--fail-on", "padding"}, 2, "--fail-on padding needs --min-padding"},
      {{problems, "--fail-on", "density"}, 2, "--fail-on density needs --density"},
      {{problems, "--fail-on", "udim-border"}, 2, "--fail-on udim-border needs --tiles udim"},
      {{problems, "--fail-on", "overlaps"}, 2, "\"overlaps\" is not a check"},
      {{problems, "--density", "9:1"}, 2, "is not a range"},
      {{problems, "--size", "512", "--width", "256"}, 2, "--size sets both sides"},
      {{problems, "--min-padding", "0"}, 2, "--min-padding"},
      {{Path("missing.obj")}, 1, "missing.obj"},
      {{problems, "--node", "Nothing"}, 1, "no node \"Nothing\""},
      {{problems, "--module", Path("clean.obj")}, 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Maploom(dir, args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(o.status, c.status) << line << "\n" << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << line << "\n" << o.err;
  }
}

// A report that cannot be written (standard output on a full device, made in the test's
// folder) is a failure, said.
TEST_F(CheckCommand, ReportThatCannotBeWrittenFails) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the module is built without the Extras";
  const std::string full = (dir / "full").string();
  if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) GTEST_SKIP() << "cannot make a full device here";
  const Outcome o = Maploom(dir, {"check", Path("clean.obj"), "--json"}, full.c_str());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("the report could not be written to standard output"), std::string::npos) << o.err;
}

// The picture of --image is the check fill render draws for the same layout and size.
TEST_F(CheckCommand, ImageIsTheRenderedCheckFill) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the module is built without the Extras";
  const std::string image = (dir / "out" / "check.png").string(), rendered = (dir / "out" / "render.png").string();
  ASSERT_EQ(Maploom(dir, {"check", Path("problems.obj"), "--size", "256", "--image", image}).status, 0);
  const Outcome r = Maploom(dir, {"render", Path("problems.obj"), "-o", rendered, "--width", "256", "--height", "256",
                                  "--fill", "check", "--no-texture", "--no-use-mat-id"});
  ASSERT_EQ(r.status, 0) << r.err;
  standalone::ImageData a, b;
  std::string error;
  ASSERT_TRUE(standalone::ReadImageFile(image, &a, &error)) << error;
  ASSERT_TRUE(standalone::ReadImageFile(rendered, &b, &error)) << error;
  EXPECT_EQ(a.width, 256);
  EXPECT_TRUE(a.pixels == b.pixels);
}

TEST_F(CheckCommand, BatchPrintsEachReportWholeInFileOrder) {
  if (!MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the module is built without the Extras";
  const Outcome o = Maploom(dir, {"check", Path("problems.obj"), Path("clean.obj"), Path("problems.obj"), "--json",
                                  "-j", "3", "--fail-on", "overlap", "-q"});
  EXPECT_EQ(o.status, 3) << o.err;
  std::istringstream lines(o.out);
  std::vector<std::string> files;
  for (std::string line; std::getline(lines, line);) files.push_back(nlohmann::json::parse(line)["file"]);
  EXPECT_EQ(files, (std::vector<std::string>{Path("problems.obj"), Path("clean.obj"), Path("problems.obj")}));
  EXPECT_NE(o.err.find("3 scene files: 1 passed, 0 failed, 2 failed the checks"), std::string::npos) << o.err;
}

// A module without the Extras has no check fill: check says so and exits 1.
TEST_F(CheckCommand, WithoutTheExtrasSaysSoAndExitsOne) {
  if (MAPLOOM_WITH_EXTRAS) GTEST_SKIP() << "the module is built with the Extras";
  const Outcome o = Maploom(dir, {"check", Path("clean.obj"), "--json"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("the plug-in module has no Extras"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
}

}  // namespace
