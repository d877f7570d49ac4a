// The helper that flushes a file while it is still being written: a sync that fails is
// reported by Finish (the data may be lost even if a later fsync succeeds), and a file that
// never reaches a batch costs no thread.
#include "standalone/imageio/background_sync.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "standalone/imageio/test_image_files.h"

namespace standalone {
namespace {

using BackgroundSyncTest = testing::ScratchFolder;

TEST_F(BackgroundSyncTest, SyncsOfAFileSucceedAndAFailedSyncIsReported) {
  const std::string path = Path("data.bin");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const testing::Bytes block(4096, 7);
  {
    BackgroundSync sync(fileno(file), 4096);
    for (int k = 1; k <= 8; ++k) {
      ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), file), block.size());
      ASSERT_EQ(std::fflush(file), 0);
      sync.Written(static_cast<std::uint64_t>(k) * block.size());
    }
    EXPECT_EQ(sync.Finish(), 0);
    EXPECT_EQ(sync.Finish(), 0);  // again: the helper is already gone
  }
  std::fclose(file);
  EXPECT_EQ(testing::ReadBytes(path).size(), 8 * block.size());

  // A pipe cannot be synced (EINVAL): the first batch fails, and so does the whole write.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    BackgroundSync sync(ends[1], 100);
    sync.Written(100);
    sync.Written(250);  // after a failure: ignored, no second report
    EXPECT_EQ(sync.Finish(), EINVAL);
  }
  close(ends[0]);
  close(ends[1]);
}

// Less than a batch: nothing is synced (a descriptor that would fail shows it), the final
// fsync does it all.
TEST(BackgroundSync, LessThanABatchIsLeftToTheFinalFsync) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  BackgroundSync sync(ends[1], 1000);
  sync.Written(999);
  sync.Written(500);  // a smaller count than before changes nothing
  EXPECT_EQ(sync.Finish(), 0);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace standalone
