// The README's tables of the Extras options and of the output formats are the ones the
// command line is built from: same options, limits, defaults and words; same formats,
// extensions and what each stores.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "standalone/cli/extras_option_table.h"
#include "standalone/imageio/image_format_table.h"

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

// Compares the README's table with the expected lines, showing the whole table on a mismatch.
void ExpectReadmeTable(const std::vector<std::string>& expected, const std::string& what) {
  const std::vector<std::string> readme = ReadmeTable(expected.front());
  std::string wanted;
  for (const std::string& line : expected) wanted += line + "\n";
  ASSERT_EQ(readme.size(), expected.size()) << "the README's " << what << " table should read:\n" << wanted;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(readme[i], expected[i]) << "the README's " << what << " table should read:\n" << wanted;
}

TEST(ExtrasOptionTable, TheReadmeShowsTheTableTheCommandLineIsBuiltFrom) {
  ExpectReadmeTable(standalone::ExtrasReadmeTable(), "Extras");
}

TEST(ImageFormatTable, TheReadmeShowsTheFormatsTheCommandLineWrites) {
  ExpectReadmeTable(standalone::ImageFormatReadmeTable(), "format");
}

}  // namespace
