// Scene loading in a child process: the rebuilt scene is the scene the child built (every
// part of it, down to the bits), and a child that crashes, hangs or allocates without bound
// ends with its one-line message, leaving the root unchanged and no child process behind.
#include "standalone/isolation/isolated_load.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "standalone/import/file_text.h"
#include "standalone/import/import_test_support.h"
#include "standalone/import/load_scene.h"
#include "standalone/import/scene_compare.h"

namespace standalone {
namespace {

// The content of a /proc file, "" when it cannot be read (the process may be gone).
std::string ReadProcFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// Processes whose parent is this one.
std::vector<int> Children() {
  std::vector<int> out;
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* e = readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    const std::string line = ReadProcFile("/proc/" + std::string(e->d_name) + "/stat");
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid())
      out.push_back(pid);
  }
  closedir(proc);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class IsolatedLoad : public testing::ImportFolder {
 protected:
  // A textured 100 x 100 quad grid: arrays large enough to stay in the child while the
  // parent reads them (the smaller files go as bytes).
  std::string WriteGrid(const std::string& name) {
    std::string obj = "mtllib grid.mtl\nusemtl photo\n";
    for (int r = 0; r <= 100; ++r)
      for (int c = 0; c <= 100; ++c)
        obj += "v " + std::to_string(c * 0.5) + " " + std::to_string(r * 0.25) + " " + std::to_string(c % 3) +
               "\nvt " + std::to_string(c / 100.0) + " " + std::to_string(r / 100.0) + "\n";
    for (int r = 0; r < 100; ++r)
      for (int c = 0; c < 100; ++c) {
        const int a = r * 101 + c + 1, b = a + 1, d = a + 101, e = d + 1;
        obj += "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(b) + "/" +
               std::to_string(b) + " " + std::to_string(e) + "/" + std::to_string(e) + " " +
               std::to_string(d) + "/" + std::to_string(d) + "\n";
      }
    WritePng("grid.png", 100, 100);
    Write("grid.mtl", "newmtl photo\nmap_Kd grid.png\n");
    return Write(name, obj);
  }
};

// A scene with one of every part the transfer carries: nested nodes with transforms, a
// non-renderable mesh with a selection, a colour channel and a channel without faces,
// standard, multi/sub-object (projection rig, an empty slot), other-class materials, a
// texture shared by two materials, an image shared by two textures, a removed crop block,
// other-class textures, cameras and helpers.
bool BuildEverything(SceneNode& root, ImportReport* report) {
  SceneNode* a = root.AddChild("A");
  Matrix3 tm;
  tm.SetRow(0, Point3(0, 2, -0.0f));
  tm.SetTrans(Point3(1.5f, -3, 1e-30f));
  a->SetTransform(tm);
  Mesh mesh;
  mesh.setNumVerts(5);
  for (int v = 0; v < 5; ++v) mesh.verts()[v] = Point3(v * 0.1f, -v * 1e7f, v == 2 ? -0.0f : 3.25f);
  mesh.vertSel().Set(1);
  mesh.vertSel().Set(4);
  mesh.setNumFaces(2);
  mesh.faces()[0].v[0] = 0, mesh.faces()[0].v[1] = 1, mesh.faces()[0].v[2] = 2;
  mesh.faces()[1].v[0] = 2, mesh.faces()[1].v[1] = 3, mesh.faces()[1].v[2] = 4;
  mesh.faces()[1].flags = EDGE_B;
  mesh.faces()[1].setMatID(7);
  mesh.faces()[0].smGroup = 9;
  mesh.setMapSupport(0, true, true);
  mesh.setNumMapVerts(0, 1);
  mesh.mapVerts(0)[0] = Point3(1, 0.5f, 0.25f);
  mesh.setMapSupport(3, true, true);
  mesh.setNumMapVerts(3, 3);
  for (int i = 0; i < 3; ++i) mesh.mapVerts(3)[i] = Point3(i * 0.5f, 1 - i * 0.5f, 0);
  mesh.mapFaces(3)[1].t[2] = 2;
  mesh.setMapSupport(9, true, false);
  mesh.setNumMapVerts(9, 2);
  auto geom = std::make_shared<GeomObject>(std::move(mesh));
  geom->SetRenderable(false);
  a->SetObject(geom);

  std::shared_ptr<MemoryBitmap> image(MemoryBitmap::Create(3, 2), [](MemoryBitmap* b) { b->DeleteThis(); });
  for (int i = 0; i < 6; ++i)
    image->pixels()[i] = {static_cast<WORD>(i * 1000), 7, 0xFFFF, static_cast<WORD>(i)};
  auto t1 = std::make_shared<BitmapTexture>();
  t1->imagePath = "photo.png";
  t1->SetMapChannel(3);
  t1->SetCrop(0.25f, 0.5f, 0.5f, 0.125f);
  t1->SetSharedBitmap(image);
  auto t2 = std::make_shared<BitmapTexture>();
  t2->imagePath = "same photo.png";
  t2->SetUVWSource(2);
  t2->RemoveParamBlock();
  t2->SetSharedBitmap(image);
  auto t3 = std::make_shared<BitmapTexture>();
  t3->imagePath = "missing.jpg";
  auto s1 = std::make_shared<StdMaterial>();
  s1->name = "first";
  s1->diffuse = t1;
  auto s2 = std::make_shared<StdMaterial>();
  s2->name = "shares the texture";
  s2->diffuse = t1;
  auto other = std::make_shared<OtherMaterial>(Class_ID(0x123, 0x456));
  other->name = "other";
  other->diffuse = std::make_shared<OtherTexture>(Class_ID(0x999, 1));
  auto multi = std::make_shared<MultiMaterial>();
  multi->name = "Multi";
  multi->projection = true;
  auto s3 = std::make_shared<StdMaterial>();
  s3->diffuse = t2;
  auto s4 = std::make_shared<StdMaterial>();
  s4->diffuse = t3;
  multi->slots = {s1, nullptr, s2, other, s3, s4, s1};
  a->SetMaterial(multi);

  SceneNode* b = a->AddChild("B under A");
  b->SetObject(std::make_shared<PlainObject>(CAMERA_CLASS_ID));
  b->SetMaterial(s2);
  SceneNode* c = root.AddChild("");
  c->SetObject(std::make_shared<PlainObject>(HELPER_CLASS_ID));
  c->AddChild("no object");
  AddMeshNode(root, "empty mesh", Mesh());
  report->Warn("first warning");
  report->Warn("second \"warning\"\nwith a line break");
  report->nodes = 5;
  report->faces = 1ll << 40;
  report->missingImages = 1;
  return true;
}

TEST_F(IsolatedLoad, TheRebuiltSceneIsTheOneTheChildBuilt) {
  SceneNode expected("root");
  ImportReport expectedReport;
  BuildEverything(expected, &expectedReport);
  SceneNode root("root");
  ImportReport report;
  std::string error;
  const SceneLoader build = [](const std::string&, SceneNode& r, ImportReport* rep, std::string*,
                               const TextureSearch&) { return BuildEverything(r, rep); };
  ASSERT_TRUE(LoadSceneIsolatedWith(build, "scene", root, &report, &error, {}, {})) << error;
  EXPECT_EQ(testing::SceneDifference(root, expected), "");
  EXPECT_EQ(report.warnings, expectedReport.warnings);
  EXPECT_EQ(report.faces, expectedReport.faces);
  EXPECT_EQ(report.nodes, 5);
  EXPECT_EQ(report.missingImages, 1);
  // Shared stays shared: one image behind both textures.
  auto* multi = dynamic_cast<MultiMaterial*>(root.child(0)->material());
  ASSERT_TRUE(multi);
  auto* first =
      dynamic_cast<BitmapTexture*>(dynamic_cast<StdMaterial*>(multi->slots[0].get())->diffuse.get());
  auto* second =
      dynamic_cast<BitmapTexture*>(dynamic_cast<StdMaterial*>(multi->slots[4].get())->diffuse.get());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->bitmap(), second->bitmap());
  EXPECT_EQ(multi->slots[0], multi->slots[6]);
}

// Real files through the child and in-process: the same scene, the same warnings.
TEST_F(IsolatedLoad, RealFilesGiveTheSameSceneAsInProcess) {
  std::vector<std::string> files;
  if (const char* source = std::getenv("MAPLOOM_SOURCE_DIR"))
    files.push_back(std::string(source) + "/examples/example.json");
  const std::string models = testing::TestModelsFolder();
  if (!models.empty())
    for (const char* f : {"OBJ/spider.obj", "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                          "Collada/earthCylindrical.DAE", "FBX/box.fbx"})
      files.push_back(models + "/" + f);
  files.push_back(WriteGrid("grid.obj"));
  for (const std::string& file : files) {
    if (!std::filesystem::exists(file)) continue;
    SceneNode direct("root"), isolated("root");
    ImportReport directReport, isolatedReport;
    std::string e1, e2;
    const bool ok1 = LoadScene(file, direct, &directReport, &e1);
    const bool ok2 = LoadSceneIsolated(file, isolated, &isolatedReport, &e2);
    ASSERT_EQ(ok1, ok2) << file << ": " << e1 << " / " << e2;
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(testing::SceneDifference(isolated, direct), "") << file;
    EXPECT_EQ(isolatedReport.warnings, directReport.warnings) << file;
    EXPECT_EQ(isolatedReport.textures, directReport.textures) << file;
    EXPECT_TRUE(Children().empty()) << file << ": the child is left waiting";
  }
}

// Stand-ins for a model reader gone wrong, each ending with its message within the limits.
TEST_F(IsolatedLoad, CrashHangAndRunawayMemoryEndWithTheirMessage) {
  struct Case {
    const char* name;
    SceneLoader loader;
    const ImportLimits& limits;
    std::string message;
  };
  const SceneLoader crash = [](const std::string&, SceneNode&, ImportReport*, std::string*,
                               const TextureSearch&) {
    raise(SIGSEGV);
    return false;
  };
  const SceneLoader hang = [](const std::string&, SceneNode&, ImportReport*, std::string*,
                              const TextureSearch&) {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return false;
  };
  const SceneLoader spin = [](const std::string&, SceneNode&, ImportReport*, std::string*,
                              const TextureSearch&) {
    volatile unsigned long n = 0;
    for (;;) n = n + 1;
    return false;
  };
  // Allocates and touches memory until stopped, through new (failing as bad_alloc) or
  // through malloc (whose null is read as running out).
  const SceneLoader hungryNew = [](const std::string&, SceneNode&, ImportReport*, std::string*,
                                   const TextureSearch&) {
    std::vector<std::unique_ptr<char[]>> held;
    for (;;) {
      held.emplace_back(new char[16 << 20]);
      std::memset(held.back().get(), 1, 16 << 20);
    }
    return false;
  };
  const SceneLoader hungryMalloc = [](const std::string&, SceneNode&, ImportReport*, std::string*,
                                      const TextureSearch&) {
    for (;;) {
      void* p = std::malloc(16 << 20);
      if (!p) throw std::bad_alloc();
      std::memset(p, 1, 16 << 20);
    }
    return false;
  };
  // A reader on many cores can use up its CPU time before the clock's deadline: the kernel
  // stops it (here with a limit of one CPU second it sets itself), and that is a time-out.
  const SceneLoader cpuBound = [](const std::string&, SceneNode&, ImportReport*, std::string*,
                                  const TextureSearch&) {
    const rlimit oneSecond{1, 2};
    setrlimit(RLIMIT_CPU, &oneSecond);
    volatile unsigned long n = 0;
    for (;;) n = n + 1;
    return false;
  };
  const SceneLoader fails = [](const std::string& path, SceneNode& root, ImportReport*, std::string* error,
                               const TextureSearch&) {
    root.AddChild("half");  // a failing load leaves nothing, even what it added
    *error = path + ": not a model file";
    return false;
  };
  // Each case gets limits that leave one possible ending on a loaded machine: a memory case
  // has all the time it could need (a slow machine must not turn it into a time-out), a time
  // case all the memory, and the others both.
  const ImportLimits memoryCase{256u << 20, 120}, timeCase{2u << 30, 1.5}, either{2u << 30, 120};
  const std::vector<Case> cases = {
      {"crash", crash, either, "model.ply: crashed while reading (signal 11)"},
      {"hang", hang, timeCase, "model.ply: gave up after 1.5 s"},
      {"busy loop", spin, timeCase, "model.ply: gave up after 1.5 s"},
      {"runaway new", hungryNew, memoryCase, "model.ply: needed more than 256 MB"},
      {"runaway malloc", hungryMalloc, memoryCase, "model.ply: needed more than 256 MB"},
      {"CPU time used up", cpuBound, either, "model.ply: gave up after 120 s"},
      {"plain failure", fails, either, "model.ply: not a model file"},
  };
  for (const Case& c : cases) {
    SceneNode root("root");
    ImportReport report;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LoadSceneIsolatedWith(c.loader, "model.ply", root, &report, &error, {}, c.limits)) << c.name;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(error, c.message) << c.name;
    if (&c.limits == &timeCase) {
      EXPECT_LT(seconds, 10.0) << c.name << ": the child was not stopped at its limit";
    }
    EXPECT_EQ(root.childCount(), 0) << c.name;
    EXPECT_TRUE(Children().empty()) << c.name << ": a child is left running";
  }
}

// A model file cut to half while the child reads it through its mapping: the child does not
// die of SIGBUS, the load fails with the message naming the file, and no node arrives.
void ShrinkObjToHalf(const std::string& path) {
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".obj") == 0)
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

TEST_F(IsolatedLoad, AModelThatShrinksWhileReadFailsWithItsMessage) {
  const std::string grid = WriteGrid("grid.obj");
  SetMappedTextHookForTests(ShrinkObjToHalf);  // inherited by the forked child
  SceneNode root("root");
  ImportReport report;
  std::string error;
  const bool loaded = LoadSceneIsolated(grid, root, &report, &error);
  SetMappedTextHookForTests(nullptr);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(error, grid + ": became shorter while it was being read");
  EXPECT_EQ(root.childCount(), 0);
  EXPECT_TRUE(Children().empty());
}

// A reader on 64 threads, each allocating while all are running (as the import's workers do
// on a machine of many cores), under a 2 GB limit: the threads share a few malloc arenas, so
// their address-space reservations (64 MiB an arena, beside 8 MiB of stack a thread) do not use
// the limit up. With an arena a thread, allocations failed with next to nothing used (the
// import of a 48 MB model with MAPLOOM_THREADS=64 ended "needed more than 4 GB").
// The malloc arenas this process has made (malloc_info's heaps).
int MallocArenas() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) return 0;
  malloc_info(0, out);
  std::fclose(out);
  int arenas = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++arenas;
  std::free(text);
  return arenas;
}

TEST_F(IsolatedLoad, ManyThreadsDoNotUseTheMemoryLimitUp) {
  // Past 8 arenas glibc fixes its arena limit for good, and a forked child keeps it (the import
  // child of a program with threads is a fresh program, where the limit is its own).
  if (MallocArenas() > 8) GTEST_SKIP() << "earlier tests of this process made more than 8 malloc arenas";
  const SceneLoader manyThreads = [](const std::string&, SceneNode& root, ImportReport*, std::string* error,
                                     const TextureSearch&) {
    constexpr int kThreads = 64;
    std::atomic<int> arrived{0}, allocated{0};
    std::vector<std::thread> threads;
    try {
      for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
          try {
            std::vector<char> block(4096, 1);
            allocated += block[0];
          } catch (...) {
          }
          ++arrived;
          while (arrived.load() < kThreads) std::this_thread::yield();  // all alive at once
        });
    } catch (const std::exception& e) {
      *error = std::string("thread ") + std::to_string(threads.size()) + ": " + e.what();
      arrived += kThreads;  // let the started ones end
    }
    for (std::thread& t : threads) t.join();
    if (!error->empty()) return false;
    if (allocated.load() != kThreads) {
      *error = std::to_string(kThreads - allocated.load()) + " threads could not allocate";
      return false;
    }
    root.AddChild("ran")->SetObject(std::make_shared<PlainObject>(HELPER_CLASS_ID));
    return true;
  };
  SceneNode root("root");
  ImportReport report;
  std::string error;
  EXPECT_TRUE(LoadSceneIsolatedWith(manyThreads, "model.obj", root, &report, &error, {}, ImportLimits{2u << 30, 60}))
      << error;
  EXPECT_EQ(root.childCount(), 1);
}

// Without a time limit given, a model file gets 2 s and a second per mebibyte (rounded up to
// tenths: 2.1 s for a few bytes); a scene file names models of any size and keeps the fixed
// default. A reader that takes 3 s on a tiny file of each kind:
TEST_F(IsolatedLoad, TheDefaultTimeDependsOnTheKindOfFile) {
  const SceneLoader slow = [](const std::string&, SceneNode& root, ImportReport*, std::string*,
                              const TextureSearch&) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    root.AddChild("loaded");
    return true;
  };
  const ImportLimits byDefault{2u << 30, 0};
  const std::string model = Write("tiny.ply", "ply\n"), scene = Write("tiny.json", "{}");
  SceneNode root("root");
  std::string error;
  EXPECT_FALSE(LoadSceneIsolatedWith(slow, model, root, nullptr, &error, {}, byDefault));
  EXPECT_EQ(error, model + ": gave up after 2.1 s (the time a file of its size is given; --import-timeout sets another)");
  EXPECT_EQ(root.childCount(), 0);
  EXPECT_TRUE(LoadSceneIsolatedWith(slow, scene, root, nullptr, &error, {}, byDefault)) << error;
  EXPECT_EQ(root.childCount(), 1);
  EXPECT_TRUE(Children().empty()) << "a child is left running";
}

// The two memory limits of the child, each where only it can hold:
// - pages the child maps at once: one allocation beyond the limit is refused in the child
//   itself, before any of it is touched (the watch would see it only once it was resident);
// - pages the child did not map itself: a reserve the parent had mapped but never touched
//   adds nothing to the child's address space when the child touches it, only to its
//   resident memory, which the watch holds to the limit.
TEST_F(IsolatedLoad, EachMemoryLimitHoldsWhereTheOtherCannot) {
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  const ImportLimits limits{256u << 20, 120};
  const SceneLoader oneLargeAllocation = [](const std::string& path, SceneNode&, ImportReport*,
                                            std::string* error, const TextureSearch&) {
    void* p = std::malloc(kGiB);
    if (!p) throw std::bad_alloc();
    *error = path + ": a gigabyte was granted";
    return false;
  };
  void* reserve =
      mmap(nullptr, kGiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(reserve, MAP_FAILED);
  const SceneLoader touchesTheReserve = [reserve](const std::string& path, SceneNode&, ImportReport*,
                                                  std::string* error, const TextureSearch&) {
    for (int pass = 0; pass < 1000; ++pass) std::memset(reserve, pass, kGiB);  // until stopped
    *error = path + ": the reserve was touched whole";
    return false;
  };
  struct Case {
    const char* name;
    const SceneLoader& loader;
  };
  std::vector<Case> cases = {{"touches the reserve", touchesTheReserve}};
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory leaves no address-space cap
  cases.push_back({"one large allocation", oneLargeAllocation});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneNode root("root");
    ImportReport report;
    std::string error;
    EXPECT_FALSE(LoadSceneIsolatedWith(c.loader, "model.ply", root, &report, &error, {}, limits));
    EXPECT_EQ(error, "model.ply: needed more than 256 MB");
    EXPECT_TRUE(Children().empty()) << "a child is left running";
  }
  munmap(reserve, kGiB);
}

// Damaged copies of Debian's models. Those whose header claims more than the file holds
// are refused before the reader sees them; the ones that pass (a truncated SMD file, an OFF
// file's counts) crash, hang or exhaust Assimp in-process, and end with their message.
TEST_F(IsolatedLoad, DamagedPlyFilesEndWithTheirMessage) {
  const std::string models = testing::TestModelsFolder();
  if (models.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
  const std::string binary = ReadFile(models + "/PLY/cube_binary.ply");
  const std::string ascii = ReadFile(models + "/PLY/cube.ply");
  const std::string smd = ReadFile(models + "/SMD/triangle.smd");
  ASSERT_GT(binary.size(), 200u);
  ASSERT_GT(ascii.size(), 100u);
  ASSERT_GT(smd.size(), 70u);
  std::string merged = binary;
  merged[183] = static_cast<char>(merged[183] ^ 0xFF);  // the newline before end_header
  std::string flipped = binary;
  flipped[200] = static_cast<char>(flipped[200] ^ 0xFF);  // a vertex coordinate: still a model
  struct Case {
    const char* name;
    std::string bytes;
    ImportLimits limits;
    const char* ending;
  };
  // As above: the file that runs out of memory has all the time it could need (under the
  // address sanitizer there is no address-space cap and the memory watch sees it grow, slowly
  // on a loaded machine), the files that loop have all the memory.
  const ImportLimits timeCase{2u << 30, 2}, memoryCase{512u << 20, 120};
  const std::vector<Case> cases = {
      {"merged.ply", merged, timeCase, ": the PLY header ends before end_header"},
      {"truncated_ascii.ply", ascii.substr(0, ascii.size() / 7), timeCase,
       ": the PLY header ends before end_header"},
      {"truncated_binary.ply", binary.substr(0, binary.size() / 2), timeCase,
       ": the PLY header claims 8 vertex, 12 face elements (at least 108 bytes) but 28 bytes follow it"},
      {"huge_header.ply",
       "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\nproperty float "
       "z\n"
       "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n",
       memoryCase,
       ": the PLY header claims 2000000000 vertex, 1 face elements (at least 12000000002 bytes) but 6 "
       "bytes follow it"},
      {"truncated.smd", smd.substr(0, smd.size() / 7), timeCase, ": gave up after 2 s"},
      {"huge.off", "OFF\n200000000 1 0\n0 0 0\n", memoryCase, ": needed more than 512 MB"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.name, c.bytes);
    SceneNode root("root");
    std::string error;
    EXPECT_FALSE(LoadSceneIsolated(path, root, nullptr, &error, {}, c.limits)) << c.name;
    EXPECT_TRUE(Children().empty()) << c.name;
    EXPECT_EQ(root.childCount(), 0);
    EXPECT_EQ(error, path + c.ending);
  }
  // A damaged body the header does not lie about still reaches the reader.
  SceneNode root("root");
  std::string error;
  EXPECT_TRUE(LoadSceneIsolated(Write("flipped.ply", flipped), root, nullptr, &error, {}, timeCase)) << error;
}

#ifdef MAPLOOM_BINARY
// A caller with other threads running (the studio serving the page) gets a fresh program as
// its import child, not a forked copy in which a lock another thread held stays held: the
// same scene as in-process, textures found through the search folders, and the same endings
// under the limits.
TEST_F(IsolatedLoad, AThreadedCallerImportsInAFreshProgram) {
  const std::string models = testing::TestModelsFolder();
  if (models.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
  const std::string smd = ReadFile(models + "/SMD/triangle.smd");
  WritePng("textures/tex.png");
  const std::string obj = Write("model.obj",
                                "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                "usemtl mat\nf 1/1 2/2 3/3\n");
  Write("m.mtl", "newmtl mat\nmap_Kd tex.png\nnewmtl other\nmap_Kd missing.png\n");
  // Damaged files the size check lets through, on which the reader hangs or runs away.
  const std::string hang = Write("hang.smd", smd.substr(0, smd.size() / 7));
  const std::string huge = Write("huge.off", "OFF\n200000000 1 0\n0 0 0\n");
  const TextureSearch textures{{Path("textures")}, true};

  // The other thread: it notes the program each child of this process runs, and how often it
  // saw it (a spawned child runs this program for a moment before its exec).
  std::atomic<bool> stop{false};
  std::mutex seenMutex;
  std::map<int, std::pair<int, std::string>> seen;
  std::thread watcher([&] {
    while (!stop) {
      for (int pid : Children()) {
        char target[4096];
        const ssize_t n =
            readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        std::lock_guard lock(seenMutex);
        auto& [times, program] = seen[pid];
        ++times;
        program.assign(target, static_cast<std::size_t>(n));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  SetImportChildProgram(MAPLOOM_BINARY);

  SceneNode direct("root"), isolated("root");
  ImportReport directReport, isolatedReport;
  std::string e1, e2;
  ASSERT_TRUE(LoadScene(obj, direct, &directReport, &e1, textures)) << e1;
  EXPECT_TRUE(LoadSceneIsolated(obj, isolated, &isolatedReport, &e2, textures)) << e2;
  EXPECT_EQ(testing::SceneDifference(isolated, direct), "");
  EXPECT_EQ(isolatedReport.warnings, directReport.warnings);
  EXPECT_EQ(isolatedReport.textures, directReport.textures);
  EXPECT_EQ(isolatedReport.missingImages, directReport.missingImages);
  const std::string grid = WriteGrid("grid.obj");
  SceneNode gridDirect("root"), gridIsolated("root");
  ASSERT_TRUE(LoadScene(grid, gridDirect, nullptr, &e1)) << e1;
  EXPECT_TRUE(LoadSceneIsolated(grid, gridIsolated, nullptr, &e2)) << e2;
  EXPECT_EQ(testing::SceneDifference(gridIsolated, gridDirect), "");

  struct Case {
    std::string path;
    ImportLimits limits;
    std::string message;
  };
  const std::vector<Case> cases = {
      {hang, ImportLimits{2u << 30, 1.5}, hang + ": gave up after 1.5 s"},
      {huge, ImportLimits{256u << 20, 120}, huge + ": needed more than 256 MB"},
      {Path("absent.obj"), ImportLimits{}, ""},
  };
  for (const Case& c : cases) {
    SceneNode root("root"), inProcess("root");
    std::string error, expected;
    EXPECT_FALSE(LoadSceneIsolated(c.path, root, nullptr, &error, {}, c.limits)) << c.path;
    if (c.message.empty()) {
      EXPECT_FALSE(LoadScene(c.path, inProcess, nullptr, &expected));
    }
    EXPECT_EQ(error, c.message.empty() ? expected : c.message);
    EXPECT_EQ(root.childCount(), 0);
  }
  SetImportChildProgram("");
  stop = true;
  watcher.join();
  EXPECT_TRUE(Children().empty());
  std::error_code ec;
  // The child seen longest is the one that hung for 1.5 s.
  ASSERT_FALSE(seen.empty());
  const auto longest = std::max_element(
      seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
  EXPECT_EQ(longest->second.second, std::filesystem::canonical(MAPLOOM_BINARY, ec).string());
}
#endif

TEST(ImportLimitsText, SizesParseAndPrintAsWritten) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> bytes;
  };
  const std::vector<Case> cases = {
      {"4G", std::uint64_t{4} << 30},
      {"4gb", std::uint64_t{4} << 30},
      {"512M", 512u << 20},
      {"2048", 2048ull << 20},
      {"1.5G", 3ull << 29},
      {"800k", 800u << 10},
      {"0", std::nullopt},
      {"-1G", std::nullopt},
      {"4X", std::nullopt},
      {"", std::nullopt},
      {"G", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMemorySize(c.text), c.bytes) << c.text;
  EXPECT_EQ(FormatMemorySize(std::uint64_t{4} << 30), "4 GB");
  EXPECT_EQ(FormatMemorySize(3ull << 29), "1.5 GB");
  EXPECT_EQ(FormatMemorySize(512u << 20), "512 MB");
  EXPECT_EQ(FormatSeconds(120), "120");
  EXPECT_EQ(FormatSeconds(0.5), "0.5");
}

// Sizes exactly at a unit print in that unit; the default time for a file is 2 s and a
// second for each mebibyte, rounded up to tenths, as the time-out message shows it.
TEST(ImportLimitsText, UnitsFromTheirFirstByteAndTheDefaultTimePerMebibyte) {
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {std::uint64_t{1} << 30, "1 GB"}, {(std::uint64_t{1} << 30) - (std::uint64_t{1} << 20), "1023 MB"},
      {1u << 20, "1 MB"},               {1024, "1 kB"},
      {1023, "1023 bytes"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatMemorySize(bytes), text) << bytes;
  const std::pair<std::uint64_t, const char*> times[] = {
      {0, "2"}, {1, "2.1"}, {1u << 20, "3"}, {10u << 20, "12"}, {(10u << 20) + 1, "12.1"},
  };
  for (const auto& [bytes, text] : times) EXPECT_EQ(FormatSeconds(DefaultImportSeconds(bytes)), text) << bytes;
}

}  // namespace
}  // namespace standalone

namespace standalone {
namespace {

// The child may write below the temporary folder (embedded images are decoded through a
// file there) and nowhere else, where the kernel has Landlock.
TEST(IsolatedLoadWrites, OnlyTheTemporaryFolderIsWritable) {
  const char* build = std::getenv("MAPLOOM_BUILD_DIR");
  if (!build) GTEST_SKIP() << "MAPLOOM_BUILD_DIR is not set";
  const std::string outside = std::string(build) + "/isolated-write-probe-" + std::to_string(getpid());
  const std::string inside =
      (std::filesystem::temp_directory_path() / ("isolated-write-probe-" + std::to_string(getpid())))
          .string();
  const SceneLoader writer = [&](const std::string&, SceneNode&, ImportReport*, std::string* error,
                                 const TextureSearch&) {
    std::string result;
    for (const std::string& path : {inside, outside}) {
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      result += fd >= 0 ? "written " : "refused ";
      if (fd >= 0) {
        close(fd);
        unlink(path.c_str());
      }
    }
    *error = result;
    return false;
  };
  SceneNode root("root");
  std::string error;
  EXPECT_FALSE(LoadSceneIsolatedWith(writer, "probe", root, nullptr, &error, {}, {}));
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(outside, ec));
  if (error == "written written ") GTEST_SKIP() << "the kernel has no Landlock here";
  EXPECT_EQ(error, "written refused ");
}

}  // namespace
}  // namespace standalone
