// `maploom render` and `maploom info` on model files that crash, hang or exhaust the model
// reader: exit code 1, the one-line message, no image written, no process left behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "standalone/import/import_test_support.h"

namespace standalone {
namespace {

// Runs the built program through the shell and checks what a user would see: exit code, standard
// error, files and surviving processes. Run sends the program's standard error to a file in the
// test's folder, reads it back and deletes it. ProcessNaming then scans /proc for that folder's
// path, which the commands under test carry in their arguments. One test forces the time and
// memory limits to be hit, the other passes malformed limits.
class IsolatedCommandLine : public testing::ImportFolder {
 protected:
  // Runs maploom with `args`; answers its exit code, its standard error in *err.
  int Run(const std::string& args, std::string* err) {
    const std::string errFile = Path("stderr.txt");
    const std::string command = std::string(MAPLOOM_BINARY) + " " + args + " >/dev/null 2>'" + errFile + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(errFile);
    err->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed so that the folder listing at the end of the first test finds only the inputs.
    std::filesystem::remove(errFile);
    // No test expects -1, so a shell that could not be started or was ended by a signal fails the
    // comparison.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Whether any process's command line names `marker`.
  static bool ProcessNaming(const std::string& marker) {
    DIR* proc = opendir("/proc");
    bool found = false;
    while (proc && !found)
      if (dirent* e = readdir(proc)) {
        // atoi gives 0 for entries that are not process ids, such as "self".
        if (std::atoi(e->d_name) <= 0) continue;
        // Read with read(2): the process may end meanwhile, which a stream reports by throwing.
        const int fd = open(("/proc/" + std::string(e->d_name) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::string cmdline;
        char buffer[4096];
        // Arguments in cmdline are separated by NUL bytes, so the length read is passed on rather
        // than relying on a terminator.
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
          cmdline.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        found = cmdline.find(marker) != std::string::npos;
      } else {
        break;
      }
    if (proc) closedir(proc);
    return found;
  }
};

TEST_F(IsolatedCommandLine, ARunawayModelReaderEndsTheCommandWithItsMessage) {
  const std::string models = testing::TestModelsFolder();
  if (models.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
  // Damaged files the size check lets through, on which the reader hangs or runs away.
  std::ifstream in(models + "/SMD/triangle.smd", std::ios::binary);
  const std::string smd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string hang = Write("hang.smd", smd.substr(0, smd.size() / 7));
  const std::string huge = Write("huge.off", "OFF\n200000000 1 0\n0 0 0\n");
  struct Case {
    std::string args, message;
  };
  const std::vector<Case> cases = {
      {"render '" + hang + "' -o '" + Path("hang-out.png") + "' --import-timeout 1",
       hang + ": gave up after 1 s"},
      {"render '" + huge + "' -o '" + Path("huge-out.png") + "' --import-memory 300M",
       huge + ": needed more than 300 MB"},
      {"info '" + huge + "' --import-memory 0.25G", huge + ": needed more than 256 MB"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Run(c.args, &err), 1) << c.args << "\n" << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.args << "\n" << err;
    EXPECT_FALSE(ProcessNaming(folder_.string())) << c.args << ": a process is left running";
  }
  // Nothing written beside the inputs.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder_))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"hang.smd", "huge.off"}));
}

TEST_F(IsolatedCommandLine, LimitsThatAreNotSizesOrTimesAreUsageErrors) {
  // 4X fails on its unit and the others on not being above 0; exit code 2 tells them from a failed
  // import, which gives 1.
  for (const char* args :
       {"--import-memory 4X", "--import-memory 0", "--import-timeout 0", "--import-timeout -3"}) {
    std::string err;
    EXPECT_EQ(Run(std::string("render x.obj -o x.png ") + args, &err), 2) << args << "\n" << err;
  }
}

}  // namespace
}  // namespace standalone
