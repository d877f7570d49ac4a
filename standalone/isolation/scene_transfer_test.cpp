// The load result with its large arrays left in the writing process: read back with
// process_vm_readv it is the scene the bytes give, and a result whose arrays cannot be had
// as it says (wrong address, more than the reader allows, a writer that is gone) answers
// false without allocating for it, leaving the root as it was.
#include "standalone/isolation/scene_transfer.h"
#include "standalone/isolation/scene_transfer_layout.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standalone/import/scene_compare.h"
#include "tests/thread_count.h"

namespace standalone {
namespace {

// Arrays above and below the size that stays in place: a mesh of 20,000 vertices and faces
// (arrays enough to be filled on several threads) with a map channel with faces and one
// without, a 100 x 100 image behind a material, and a small mesh.
constexpr int kCount = 20000;
void BuildLarge(SceneNode& root, ImportReport* report) {
  Mesh mesh;
  mesh.setNumVerts(kCount);
  mesh.setNumFaces(kCount);
  for (int i = 0; i < kCount; ++i) {
    mesh.verts()[i] = Point3(i * 0.25f, -i * 1e-3f, i % 7 == 0 ? -0.0f : 1.0f / (i + 1));
    mesh.faces()[i].v[0] = static_cast<DWORD>(i);
    mesh.faces()[i].v[1] = static_cast<DWORD>((i + 1) % kCount);
    mesh.faces()[i].v[2] = static_cast<DWORD>((i * 7) % kCount);
    mesh.faces()[i].setMatID(static_cast<WORD>(i % 5));
    mesh.faces()[i].smGroup = static_cast<DWORD>(i);
    if (i % 3 == 0) mesh.vertSel().Set(i);
  }
  mesh.setMapSupport(1, true, true);
  mesh.setNumMapVerts(1, kCount / 2);
  for (int i = 0; i < kCount / 2; ++i) mesh.mapVerts(1)[i] = Point3(i * 1e-4f, 1 - i * 1e-4f, 0);
  for (int i = 0; i < kCount; ++i) mesh.mapFaces(1)[i].t[i % 3] = static_cast<DWORD>(i / 2);
  mesh.setMapSupport(5, true, false);
  mesh.setNumMapVerts(5, kCount);
  for (int i = 0; i < kCount; ++i) mesh.mapVerts(5)[i] = Point3(1, i * 0.5f, 2);
  SceneNode* big = AddMeshNode(root, "big", std::move(mesh));

  std::shared_ptr<MemoryBitmap> image(MemoryBitmap::Create(100, 100),
                                      [](MemoryBitmap* b) { b->DeleteThis(); });
  for (int i = 0; i < 100 * 100; ++i)
    image->pixels()[i] = {static_cast<WORD>(i), static_cast<WORD>(i * 3), 7, static_cast<WORD>(0xFFFF - i)};
  auto texture = std::make_shared<BitmapTexture>();
  texture->imagePath = "photo.png";
  texture->SetSharedBitmap(image);
  auto material = std::make_shared<StdMaterial>();
  material->name = "photo";
  material->diffuse = texture;
  big->SetMaterial(material);

  Mesh small;
  small.setNumVerts(3);
  small.setNumFaces(1);
  small.verts()[2] = Point3(1, 2, 3);
  small.faces()[0].v[1] = 1, small.faces()[0].v[2] = 2;
  AddMeshNode(*big, "small", std::move(small));
  report->Warn("a warning");
  report->faces = kCount + 1;
}

// A result as WriteLoadResult writes it into a memory file, read back as bytes.
std::string Written(SceneNode& root, const ImportReport& report, bool inPlace) {
  const int fd = memfd_create("scene-transfer-test", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_TRUE(WriteLoadResult(fd, true, "", report, root, inPlace));
  struct stat st;
  fstat(fd, &st);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return bytes;
}

constexpr int kThreadCounts[] = {1, 2, 3, 7, 64};

// The pid of a process that has ended and been reaped.
pid_t GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// Replaces the one copy of `address` in the bytes by `to`.
void Repoint(std::string& bytes, const void* address, std::uint64_t to) {
  const auto from = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
  const std::string needle(reinterpret_cast<const char*>(&from), sizeof from);
  const std::size_t at = bytes.find(needle);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(needle, at + 1), std::string::npos);
  std::memcpy(bytes.data() + at, &to, sizeof to);
}

TEST(SceneTransfer, ArraysLeftInPlaceGiveTheSceneTheBytesGive) {
  SceneNode expected("root");
  ImportReport expectedReport;
  BuildLarge(expected, &expectedReport);
  const std::string bytes = Written(expected, expectedReport, false);
  const std::string inPlace = Written(expected, expectedReport, true);
  // Only the small mesh, the selection and the tables are still in the file.
  EXPECT_LT(inPlace.size(), bytes.size() / 10);
  for (int threads : kThreadCounts)
    for (const std::string* result : {&bytes, &inPlace}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + (result == &bytes ? "bytes" : "in place"));
      maploom_test::ThreadCount use(threads);
      SceneNode root("root");
      ImportReport report;
      bool ok = false;
      std::string error, problem;
      ASSERT_TRUE(ReadLoadResult(result->data(), result->size(), root, &report, &ok, &error, &problem,
                                 ArraySource{getpid(), 1u << 30}))
          << problem;
      EXPECT_TRUE(ok);
      EXPECT_EQ(testing::SceneDifference(root, expected), "");
      EXPECT_EQ(report.warnings, expectedReport.warnings);
      EXPECT_EQ(report.faces, expectedReport.faces);
    }
}

TEST(SceneTransfer, ArraysThatCannotBeHadAsTheResultSaysLeaveTheRootUnchanged) {
  SceneNode scene("root");
  ImportReport sceneReport;
  BuildLarge(scene, &sceneReport);
  Mesh& mesh = dynamic_cast<GeomObject*>(scene.child(0)->object())->mesh();
  const std::string good = Written(scene, sceneReport, true);
  // One readable page with a page after it that cannot be read.
  const long page = sysconf(_SC_PAGESIZE);
  char* pages =
      static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  const auto pageEnd = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pages + page));
  const std::uint64_t all = 1u << 30;
  const std::string damaged = "the import process handed back a damaged result";
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    ArraySource arrays;
  };
  const std::vector<Case> cases = {
      {"no process to read from", nullptr, ArraySource{}},
      {"more than the reader allows", nullptr, ArraySource{getpid(), 100000}},
      {"a writer that is gone", nullptr, ArraySource{GonePid(), all}},
      {"an address nothing is mapped at", [&](std::string& b) { Repoint(b, mesh.faces(), 4096); },
       ArraySource{getpid(), all}},
      {"an address outside the process",
       [&](std::string& b) { Repoint(b, mesh.mapVerts(5), std::uint64_t{1} << 63); },
       ArraySource{getpid(), all}},
      {"an array running past the end of its mapping",
       [&](std::string& b) { Repoint(b, mesh.verts(), pageEnd - 16); }, ArraySource{getpid(), all}},
      // A vertex count that would need 24 GB is refused before anything is allocated for it.
      {"a count past what the reader allows",
       [&](std::string& b) {
         const std::uint64_t from = kCount, to = 0x7FFFFFFF;
         const std::string needle(reinterpret_cast<const char*>(&from), sizeof from);
         const std::size_t at = b.find(needle);
         ASSERT_NE(at, std::string::npos);
         std::memcpy(b.data() + at, &to, sizeof to);
       },
       ArraySource{getpid(), all}},
  };
  for (int threads : kThreadCounts)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      maploom_test::ThreadCount use(threads);
      std::string bytes = good;
      if (c.change) c.change(bytes);
      SceneNode root("root");
      root.AddChild("kept");
      ImportReport report;
      bool ok = false;
      std::string error, problem;
      EXPECT_FALSE(ReadLoadResult(bytes.data(), bytes.size(), root, &report, &ok, &error, &problem, c.arrays))
          << c.name;
      EXPECT_EQ(problem, damaged) << c.name;
      ASSERT_EQ(root.childCount(), 1) << c.name;
      EXPECT_EQ(root.child(0)->name(), "kept");
      EXPECT_EQ(root.child(0)->childCount(), 0);
      EXPECT_TRUE(report.warnings.empty()) << c.name;
    }
  munmap(pages, 2 * page);
}

// A result small enough to try every place in it: a triangle under a multi/sub-object
// material of two slots, one with a 2 x 2 image and its parameters, and a warning. Whatever
// eight bytes anywhere in it are made to say 2^40 (a count of items, or a length, that the
// bytes left cannot hold), the read either gives some scene or says the result is damaged:
// never an allocation for what the count claims, never a read past the bytes.
TEST(SceneTransfer, ACountAnywhereBeyondTheBytesLeftIsDamaged) {
  SceneNode scene("root");
  Mesh mesh;
  mesh.setNumVerts(3);
  mesh.setNumFaces(1);
  mesh.faces()[0].v[1] = 1, mesh.faces()[0].v[2] = 2;
  mesh.setMapSupport(1, true, true);
  mesh.setNumMapVerts(1, 3);
  SceneNode* node = AddMeshNode(scene, "triangle", std::move(mesh));
  std::shared_ptr<MemoryBitmap> image(MemoryBitmap::Create(2, 2), [](MemoryBitmap* b) { b->DeleteThis(); });
  auto texture = std::make_shared<BitmapTexture>();
  texture->imagePath = "two.png";
  texture->SetSharedBitmap(image);
  ASSERT_NE(texture->paramBlock(), nullptr);
  texture->paramBlock()->values() = {1, 2, 3, 4, 5};
  auto photo = std::make_shared<StdMaterial>();
  photo->name = "photo";
  photo->diffuse = texture;
  auto multi = std::make_shared<MultiMaterial>();
  multi->name = "two slots";
  multi->slots = {photo, nullptr};
  node->SetMaterial(multi);
  ImportReport sceneReport;
  sceneReport.Warn("a warning");
  const std::string good = Written(scene, sceneReport, false);
  const std::string damaged = "the import process handed back a damaged result";
  const std::uint64_t huge = std::uint64_t{1} << 40;
  for (std::size_t at = 0; at + sizeof huge <= good.size(); ++at) {
    std::string bytes = good;
    std::memcpy(bytes.data() + at, &huge, sizeof huge);
    SceneNode root("root");
    ImportReport report;
    bool ok = false;
    std::string error, problem;
    if (!ReadLoadResult(bytes.data(), bytes.size(), root, &report, &ok, &error, &problem, ArraySource{})) {
      ASSERT_EQ(problem, damaged) << "2^40 at byte " << at << " of " << good.size();
    }
  }
}

// A crafted result whose nodes nest one inside the other `depth` levels deep, each node
// without a name, material or object:
//
//   magic, loaded, "", no warnings, six report counts, no bitmaps/textures/materials,
//   1 child: "" transform -1 none, 1 child: ... , 0 children, end
std::string NestedResult(int depth) {
  std::string bytes;
  auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(scene_transfer::kMagic);
  put(std::uint8_t{1});
  put(std::uint64_t{0});  // message
  put(std::uint64_t{0});  // warnings
  for (int i = 0; i < 6; ++i) put(std::int64_t{0});
  for (int i = 0; i < 3; ++i) put(std::uint32_t{0});
  for (int level = 0; level < depth; ++level) {
    put(std::uint32_t{1});
    put(std::uint64_t{0});  // name
    for (int r = 0; r < 4; ++r) put(Point3(r == 0, r == 1, r == 2));
    put(std::int32_t{-1});
    put(scene_transfer::kNoObject);
  }
  put(std::uint32_t{0});
  put(scene_transfer::kEnd);
  return bytes;
}

// Nesting is read by recursion: a result nested past the reader's limit is damaged, and one
// at the limit is read.
TEST(SceneTransfer, NodesNestedPastTheLimitAreDamaged) {
  for (const int depth : {1, scene_transfer::kMaxDepth, scene_transfer::kMaxDepth + 1, 10 * scene_transfer::kMaxDepth}) {
    const std::string bytes = NestedResult(depth);
    SceneNode root("root");
    root.AddChild("kept");
    bool ok = false;
    std::string error, problem;
    const bool read = ReadLoadResult(bytes.data(), bytes.size(), root, nullptr, &ok, &error, &problem, ArraySource{});
    if (depth <= scene_transfer::kMaxDepth) {
      EXPECT_TRUE(read) << depth << ": " << problem;
      ASSERT_EQ(root.childCount(), 2);
      int levels = 0;
      for (SceneNode* n = root.child(1); n; n = n->childCount() ? n->child(0) : nullptr) ++levels;
      EXPECT_EQ(levels, depth);
      continue;
    }
    EXPECT_FALSE(read) << depth;
    EXPECT_EQ(problem, "the import process handed back a damaged result") << depth;
    ASSERT_EQ(root.childCount(), 1) << depth;
    EXPECT_EQ(root.child(0)->name(), "kept");
  }
}

}  // namespace
}  // namespace standalone
