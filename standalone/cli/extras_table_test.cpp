// The README's table of the Extras options is the one the command line is built from: same
// options, same limits, same defaults, same words.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "standalone/cli/extras_option_table.h"

namespace {

// The lines of the README's table that starts with `header`.
std::vector<std::string> ReadmeTable(const std::string& header) {
  std::ifstream readme(std::string(MAPLOOM_SOURCE_DIR) + "/README.md");
  std::vector<std::string> table;
  for (std::string line; std::getline(readme, line);) {
    if (table.empty() && line != header) continue;
    if (line.empty() || line[0] != '|') break;
    table.push_back(line);
  }
  return table;
}

TEST(ExtrasOptionTable, TheReadmeShowsTheTableTheCommandLineIsBuiltFrom) {
  const std::vector<std::string> expected = standalone::ExtrasReadmeTable();
  const std::vector<std::string> readme = ReadmeTable(expected.front());
  std::string wanted;
  for (const std::string& line : expected) wanted += line + "\n";
  ASSERT_EQ(readme.size(), expected.size()) << "the README's Extras table should read:\n" << wanted;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(readme[i], expected[i]) << "the README's Extras table should read:\n" << wanted;
}

}  // namespace
