// A model file's text in memory: mapped files of every length around the page size read as
// the file followed by '\n', NUL and zeros, as a read copy does; a file that shrinks under
// its mapping reads zeros where its lost pages were (no SIGBUS) and says so, and the OBJ
// reader then fails with a message naming the file that shrank (the model or its material
// library) instead of reading what is left.
#include "standalone/import/file_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "standalone/import/import_test_support.h"
#include "standalone/import/obj_file.h"

namespace standalone {
namespace {

const TaskRunner kOneThread = [](std::size_t tasks, const std::function<void(std::size_t)>& work) {
  for (std::size_t t = 0; t < tasks; ++t) work(t);
};

std::size_t Page() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// Bytes that differ from line to line and page to page.
std::string Pattern(std::size_t bytes) {
  std::string text(bytes, ' ');
  for (std::size_t i = 0; i < bytes; ++i) text[i] = i % 61 == 60 ? '\n' : static_cast<char>('!' + (i * 7 + i / 4096) % 90);
  return text;
}

class FileTextTest : public testing::ImportFolder {};

TEST_F(FileTextTest, EveryLengthReadsAsTheFileThenNewlineNulAndZeros) {
  const std::size_t page = Page();
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, page - 9, page - 2, page - 1, page, page + 1,
                                  3 * page, 3 * page + 77}) {
    const std::string text = Pattern(bytes);
    const std::string path = Write("text.obj", text);
    FileText data;
    std::string error;
    ASSERT_TRUE(data.Read(path, 1, kOneThread, &error)) << bytes << ": " << error;
    EXPECT_EQ(data.mapped(), bytes > 0) << bytes;
    ASSERT_EQ(data.size(), bytes + 2) << bytes;
    EXPECT_EQ(std::string(data.data(), bytes), text) << bytes;
    EXPECT_EQ(data[bytes], '\n') << bytes;
    for (std::size_t i = bytes + 1; i < bytes + 2 + FileText::kReadAhead; ++i) EXPECT_EQ(data[i], '\0') << bytes;
    EXPECT_FALSE(data.LostPages()) << bytes;
  }
}

TEST_F(FileTextTest, FilesThatCannotBeReadSayWhy) {
  std::filesystem::create_directories(Path("folder.obj"));
  const struct {
    std::string path, message;
  } cases[] = {
      {Path("missing.obj"), ": cannot be opened"},
      {Path("folder.obj"), ": is not a regular file"},
  };
  for (const auto& c : cases) {
    FileText data;
    std::string error;
    EXPECT_FALSE(data.Read(c.path, 1, kOneThread, &error));
    EXPECT_EQ(error, c.path + c.message);
  }
}

//   file:    | page 0 | page 1 | page 2 | page 3 | page 4 |(\n)
//   shrunk:  | page 0 | pa|                                  (1.5 pages left)
// Reading pages 2 to 4 after the cut would raise SIGBUS; they read zeros instead, and the
// '\n' after the text stays, in a page of its own or in the file's last, part-filled page
// (whose written copy the cut drops as well).
TEST_F(FileTextTest, AFileShrunkUnderItsMappingReadsZerosAndSaysSo) {
  const std::size_t page = Page();
  for (const std::size_t bytes : {5 * page, 5 * page - 100}) {
    const std::string text = Pattern(bytes);
    const std::string path = Write("text.obj", text);
    FileText data;
    std::string error;
    ASSERT_TRUE(data.Read(path, 1, kOneThread, &error)) << error;
    ASSERT_TRUE(data.mapped());
    std::filesystem::resize_file(path, page + page / 2);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < bytes; ++i) nonZero += data[i] != 0;
    EXPECT_EQ(nonZero, page + page / 2) << bytes;
    EXPECT_EQ(std::string(data.data(), page + page / 2), text.substr(0, page + page / 2)) << bytes;
    EXPECT_EQ(data[bytes], '\n') << bytes;
    EXPECT_EQ(data[bytes + 1], '\0') << bytes;
    EXPECT_TRUE(data.LostPages()) << bytes;
  }
}

// With the guard's handler in place (a text mapped), a SIGBUS that is not a guarded page's
// still ends the process as it would have: a fault in a mapping of its own, and one sent.
TEST_F(FileTextTest, ABusErrorElsewhereStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::size_t page = Page();
  const std::string guarded = Write("guarded.obj", Pattern(2 * page)), other = Write("other.bin", Pattern(4 * page));
  auto withGuard = [&](const std::function<void()>& then) {
    FileText data;
    std::string error;
    if (!data.Read(guarded, 1, kOneThread, &error)) std::_Exit(3);
    then();
    std::_Exit(0);  // not reached: the signal ends the process
  };
  auto unguardedFault = [&] {
    const int fd = open(other.c_str(), O_RDONLY);
    auto* bytes = static_cast<volatile char*>(mmap(nullptr, 4 * page, PROT_READ, MAP_SHARED, fd, 0));
    std::filesystem::resize_file(other, page);
    std::_Exit(bytes[3 * page] == 'x' ? 4 : 5);
  };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The handler before the guard's is the sanitizer's, which reports the signal and exits.
#if defined(__SANITIZE_ADDRESS__)
  const int code = 1;
#else
  const int code = 66;
#endif
  EXPECT_EXIT(withGuard(unguardedFault), ::testing::ExitedWithCode(code), "Sanitizer: BUS");
  EXPECT_EXIT(withGuard([] { kill(getpid(), SIGBUS); }), ::testing::ExitedWithCode(code), "Sanitizer: BUS");
#else
  EXPECT_EXIT(withGuard(unguardedFault), ::testing::KilledBySignal(SIGBUS), "");
  EXPECT_EXIT(withGuard([] { kill(getpid(), SIGBUS); }), ::testing::KilledBySignal(SIGBUS), "");
#endif
}

// The OBJ reader with the hook cutting one of its files to half once it is mapped.
std::string gShrinkSuffix;
void ShrinkToHalf(const std::string& path) {
  if (path.size() < gShrinkSuffix.size() || path.compare(path.size() - gShrinkSuffix.size(), gShrinkSuffix.size(),
                                                         gShrinkSuffix) != 0)
    return;
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

TEST_F(FileTextTest, TheObjReaderFailsNamingTheFileThatShrank) {
  // A model of many pages and a material library of several, so that half of each is lost.
  std::string obj = "mtllib grid.mtl\nusemtl M0\n";
  for (int i = 0; i < 20000; ++i) obj += "v " + std::to_string(i) + " 0.5 0\n";
  for (int i = 1; i + 2 <= 20000; i += 3) obj += "f " + std::to_string(i) + ' ' + std::to_string(i + 1) + ' ' + std::to_string(i + 2) + '\n';
  std::string mtl;
  for (int i = 0; i < 2000; ++i) mtl += "newmtl M" + std::to_string(i) + "\nKd 1 0 0\n";
  const std::string objPath = Write("grid.obj", obj), mtlPath = Write("grid.mtl", mtl);
  for (const std::string& shrinking : {std::string(".obj"), std::string(".mtl")}) {
    Write("grid.obj", obj);
    Write("grid.mtl", mtl);
    gShrinkSuffix = shrinking;
    SetMappedTextHookForTests(ShrinkToHalf);
    ObjModel model;
    std::string error;
    const ObjReadResult result = ReadObjFile(objPath, model, &error);
    SetMappedTextHookForTests(nullptr);
    EXPECT_EQ(result, ObjReadResult::Failed) << shrinking;
    EXPECT_EQ(error, (shrinking == ".obj" ? objPath : mtlPath) + ": became shorter while it was being read");
  }
  // Left whole, the same files read.
  Write("grid.obj", obj);
  Write("grid.mtl", mtl);
  ObjModel model;
  std::string error;
  EXPECT_EQ(ReadObjFile(objPath, model, &error), ObjReadResult::Read) << error;
}

}  // namespace
}  // namespace standalone
