// Replacing a file through a temporary: whatever stood at the target's name (nothing, a
// small or a large file, a file also named elsewhere, a FIFO, a symbolic link) is replaced
// by the new content, on one thread and on many; what the old name pointed to elsewhere is
// left alone.
#include "standalone/imageio/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using testing::Bytes;
using ReplaceFile = testing::ScratchFolder;
using testing::ThreadCount;

enum class Old { kNothing, kSmallFile, kLargeFile, kLargeFileTwoLinks, kFifo, kLinkToLargeFile };

const char* Name(Old old) {
  switch (old) {
    case Old::kNothing:
      return "nothing";
    case Old::kSmallFile:
      return "a small file";
    case Old::kLargeFile:
      return "a large file";
    case Old::kLargeFileTwoLinks:
      return "a large file with a second name";
    case Old::kFifo:
      return "a FIFO";
    case Old::kLinkToLargeFile:
      return "a symbolic link to a large file";
  }
  return "?";
}

// Whatever file stood at the name is replaced; a FIFO is not a file and is left as it was.
TEST_F(ReplaceFile, WhateverStoodAtTheNameIsReplaced) {
  const Bytes large(std::size_t{2} << 20, 3);  // past the size whose release is moved off the caller
  const Bytes fresh = {'n', 'e', 'w'};
  for (const Old old : {Old::kNothing, Old::kSmallFile, Old::kLargeFile, Old::kLargeFileTwoLinks, Old::kFifo,
                        Old::kLinkToLargeFile}) {
    for (int threads : {1, 3, 64}) {
      SCOPED_TRACE(::testing::Message() << Name(old) << ", " << threads << " threads");
      const ThreadCount count(threads);
      const std::string target = Path("target.bin");
      const std::string elsewhere = Path("elsewhere.bin");
      std::remove(target.c_str());
      std::remove(elsewhere.c_str());
      switch (old) {
        case Old::kNothing:
          break;
        case Old::kSmallFile:
          testing::WriteBytes(target, {1, 2});
          break;
        case Old::kLargeFile:
          testing::WriteBytes(target, large);
          break;
        case Old::kLargeFileTwoLinks:
          testing::WriteBytes(elsewhere, large);
          ASSERT_EQ(link(elsewhere.c_str(), target.c_str()), 0);
          break;
        case Old::kFifo:
          ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
          break;
        case Old::kLinkToLargeFile:
          testing::WriteBytes(elsewhere, large);
          ASSERT_EQ(symlink(elsewhere.c_str(), target.c_str()), 0);
          break;
      }
      std::string error;
      const bool replaced = ReplaceFileAtomically(
          target,
          [&](const std::string& temporary, std::string*) {
            testing::WriteBytes(temporary, fresh);
            return true;
          },
          &error);
      struct stat info {};
      if (old == Old::kFifo) {
        // Nothing but a file is renamed over: the FIFO stays, the temporary is gone.
        EXPECT_FALSE(replaced);
        EXPECT_EQ(error, "\"" + target + "\": cannot replace file: it is not a regular file, and is never replaced");
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("")), {}), 1);
        continue;
      }
      ASSERT_TRUE(replaced) << error;
      ASSERT_EQ(lstat(target.c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(testing::ReadBytes(target), fresh);
      if (old == Old::kLargeFileTwoLinks || old == Old::kLinkToLargeFile) {
        EXPECT_EQ(testing::ReadBytes(elsewhere), large);
      }
    }
  }
}

}  // namespace
}  // namespace standalone
