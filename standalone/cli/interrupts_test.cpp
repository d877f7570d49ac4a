// End-to-end: a render interrupted while it writes its image leaves nothing behind and
// ends with the shell's code for the signal; an output that existed before is untouched;
// an output name at the file system's limit is written (the temporary beside it is short).
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "standalone/cli/test_process.h"

namespace fs = std::filesystem;

namespace {

using standalone::testing::FolderNames;
using standalone::testing::SpawnMaploom;
using standalone::testing::WaitFor;

class Interrupts : public standalone::testing::MaploomFolder {
 protected:
  void SetUp() override {
    MaploomFolder::SetUp();
    std::ofstream(dir / "quad.obj") << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                       "vt 0.25 0.25\nvt 0.75 0.25\nvt 0.75 0.75\nvt 0.25 0.75\n"
                                       "f 1/1 2/2 3/3 4/4\n";
  }
};

// Each signal arrives once the image is being written (a temporary exists beside the
// target): the temporary goes, the old output stays as it was, the code is 128 + signal.
TEST_F(Interrupts, ASignalDuringTheWriteLeavesNoFileAndTheOldOutput) {
  const fs::path out = dir / "out" / "layout.png";
  for (const auto& [signal, code] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(signal);
    std::ofstream(out) << "the old image";
    const pid_t pid = SpawnMaploom({"render", (dir / "quad.obj").string(), "-o", out.string(), "--width", "6000",
                             "--height", "6000", "--quiet"});
    bool sent = false;
    for (int i = 0; i < 60000 && !sent; ++i) {
      for (const std::string& name : FolderNames(dir / "out"))
        if (name != "layout.png") sent = kill(pid, signal) == 0;
      if (!sent) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_TRUE(sent) << "the render never began writing";
    EXPECT_EQ(WaitFor(pid), code);
    EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{"layout.png"});
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "the old image");
  }
}

// A 250-character name (the file system allows 255): written, and nothing else is left.
TEST_F(Interrupts, AnOutputNameNearTheNameLimitIsWritten) {
  const std::string name = std::string(246, 'n') + ".png";
  const pid_t pid = SpawnMaploom({"render", (dir / "quad.obj").string(), "-o", (dir / "out" / name).string(), "--width",
                           "32", "--height", "32", "--quiet"});
  EXPECT_EQ(WaitFor(pid), 0);
  EXPECT_EQ(FolderNames(dir / "out"), std::vector<std::string>{name});
  EXPECT_GT(fs::file_size(dir / "out" / name), 0u);
}

}  // namespace
