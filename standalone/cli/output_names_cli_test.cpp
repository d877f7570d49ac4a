// {node} in -o filled from names a model file gives: a node named "" and one whose name
// holds a newline each write a file with a plain name, never "{node}.png" or a name with a
// line break in it.
#include <gtest/gtest.h>

#include <fstream>

#include "standalone/cli/test_process.h"

namespace standalone {
namespace {

using OutputNames = testing::MaploomFolder;

// A scene file with one triangle node of the given name (already JSON-escaped).
std::string SceneWithNode(const std::string& escapedName) {
  return R"({"nodes":[{"name":")" + escapedName +
         R"(","mesh":{"vertices":[[0,0,0],[1,0,0],[0,1,0]],"faces":[{"v":[0,1,2]}],)"
         R"("channels":{"1":{"verts":[[0.1,0.1],[0.9,0.1],[0.1,0.9]],"faces":[[0,1,2]]}}}}]})";
}

TEST_F(OutputNames, NodeNamesBecomePlainFileNames) {
  struct Case {
    const char* scene;
    std::string escapedName;
    const char* written;
  };
  const Case cases[] = {
      {"empty.json", "", "empty-_.png"},
      {"lines.json", "two\\nlines\\r", "lines-two_lines_.png"},
      {"tab.json", "a\\tb/..", "tab-a_b_...png"},
  };
  for (const Case& c : cases) {
    std::ofstream((dir / c.scene).string()) << SceneWithNode(c.escapedName);
    const testing::Run run = testing::RunMaploom({"render", (dir / c.scene).string(), "-o",
                                                  (dir / "out" / "{stem}-{node}.png").string(), "--width", "16",
                                                  "--height", "16", "-q"});
    EXPECT_EQ(run.status, 0) << c.scene << "\n" << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out" / c.written)) << c.scene;
  }
  EXPECT_EQ(testing::FolderNames(dir / "out"),
            (std::vector<std::string>{"empty-_.png", "lines-two_lines_.png", "tab-a_b_...png"}));
}

}  // namespace
}  // namespace standalone
