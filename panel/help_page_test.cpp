// The help page when the module's own file is unknown (as here, where the utility is linked
// into the test and has no module handle): the installed page serves, and without one the
// user is told where it was looked for and nothing is opened.
#include "panel/help_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "standalone/runtime/host_state.h"

namespace {

class HelpPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standalone::ResetHostState();
    standalone::Script().openDocument = [](const standalone::ShellRecord&) { return true; };
    savedInstalled_ = InstalledHelpPage;
    HelpPageAddress.clear();
    folder_ = std::filesystem::temp_directory_path() /
              ("maploom_help_page_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    InstalledHelpPage = savedInstalled_;
    HelpPageAddress.clear();
    standalone::ResetHostState();
  }
  std::filesystem::path folder_;

 private:
  std::string savedInstalled_;
};

TEST_F(HelpPageTest, UnknownModuleFolderOpensTheInstalledPage) {
  const std::filesystem::path page = folder_ / "help.html";
  std::FILE* f = std::fopen(page.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("<html></html>\n", f);
  std::fclose(f);
  InstalledHelpPage = page.string();

  OpenHelpPage(nullptr);
  const auto& requests = standalone::Host().shellRequests;
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].verb, "open");
  EXPECT_EQ(requests[0].file, "file://" + page.string());  // the temporary folder needs no escapes
  EXPECT_TRUE(standalone::Host().messageBoxes.empty());
}

TEST_F(HelpPageTest, NoPageAnywhereOpensNothingAndSaysWhere) {
  struct Case {
    const char* name;
    std::string installed;
    std::string named;  // in the message
  };
  const std::string missing = (folder_ / "not-installed" / "help.html").string();
  const Case cases[] = {
      {"installed page missing", missing, missing},
      {"no installed location", "", "(no installed location)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standalone::ResetHostState();
    standalone::Script().openDocument = [](const standalone::ShellRecord&) { return true; };
    HelpPageAddress.clear();
    InstalledHelpPage = c.installed;
    OpenHelpPage(nullptr);
    EXPECT_TRUE(standalone::Host().shellRequests.empty());
    const auto& boxes = standalone::Host().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Help");
    EXPECT_EQ(boxes[0].text,
              "The help page cannot be found: the plug-in's folder is unknown and there is no installed "
              "help page at\n" +
                  c.named + "\n");
    EXPECT_EQ(boxes[0].type, MB_OK);
  }
}

}  // namespace
