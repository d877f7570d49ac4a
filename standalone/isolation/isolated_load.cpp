// The child loads into a scratch scene and writes the result into a memory file made before
// the fork; the parent seals and maps that file once the child says it is done and rebuilds
// the scene. Where the parent can read the child's memory the large arrays stay in the child
// (which then waits until the parent has read them) and only their addresses are in the file,
// so they are copied once instead of twice. An allocation failure in the child is told apart
// from other failures by a new-handler flag.
#include "standalone/isolation/isolated_load.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "standalone/import/import_child_malloc.h"
#include "standalone/import/load_scene.h"
#include "standalone/isolation/child_process.h"
#include "standalone/isolation/scene_transfer.h"

namespace standalone {
namespace {

// Child exit codes besides 0 (the result is in the memory file).
constexpr int kExitOutOfMemory = 3;
constexpr int kExitCannotWrite = 4;

volatile bool gAllocationFailed = false;

void OnAllocationFailure() {
  gAllocationFailed = true;
  throw std::bad_alloc();
}

std::string TemporaryFolder() {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : dir.string();
}

class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("maploom-import", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {}
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// In the child: loads into a scratch scene and writes the result into memory file `fd`;
// answers the child's exit code (kDoneKeepMemory when the result points into the scene, which
// is then left as it is: `arraysInPlace`).
int LoadInChild(const SceneLoader& loader, const std::string& path, const TextureSearch& textures, int fd,
                bool arraysInPlace) {
  gAllocationFailed = false;
  SetMallocForTheImportChild();
  std::set_new_handler(OnAllocationFailure);
  // Left for the process exit to reclaim: tearing a large scene down costs time for nothing.
  auto* scratch = new SceneNode("root");
  auto* childReport = new ImportReport();
  std::string message;
  bool ok = false;
  try {
    ok = loader(path, *scratch, childReport, &message, textures);
  } catch (const std::bad_alloc&) {
    gAllocationFailed = true;
  }
  if (!ok && gAllocationFailed) return kExitOutOfMemory;
  std::set_new_handler(nullptr);
  // A failed load hands back no nodes, whatever it had added.
  SceneNode empty("root");
  if (!WriteLoadResult(fd, ok, message, *childReport, ok ? *scratch : empty, arraysInPlace))
    return kExitCannotWrite;
  return arraysInPlace ? kDoneKeepMemory : 0;
}

bool LoadInProcess(const std::string& p, SceneNode& r, ImportReport* rep, std::string* e, const TextureSearch& t) {
  return LoadScene(p, r, rep, e, t);
}

std::string& ChildProgram() {
  static std::string program;
  return program;
}

std::string ExactSeconds(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", seconds);
  return text;
}

}  // namespace

void SetImportChildProgram(const std::string& program) { ChildProgram() = program; }

int RunImportChildCommand(int argc, char** argv) {
  // program, command, fd, ready fd, parent, memory, seconds, writable folder, path, confine, folders...
  if (argc < 10) return 2;
  const int fd = std::atoi(argv[2]), readyFd = std::atoi(argv[3]);
  const pid_t parent = static_cast<pid_t>(std::atol(argv[4]));
  ImportLimits limits;
  limits.memoryBytes = std::strtoull(argv[5], nullptr, 10);
  limits.seconds = std::strtod(argv[6], nullptr);
  const std::string writable = argv[7], path = argv[8];
  TextureSearch textures;
  textures.confine = std::string(argv[9]) == "1";
  for (int i = 10; i < argc; ++i) textures.folders.push_back(argv[i]);
  if (fd < 0 || readyFd < 0 || limits.memoryBytes == 0 || !(limits.seconds > 0)) return 2;
  if (!ApplyChildLimits(limits, writable, parent)) _exit(127);
  int code = 125;
  try {
    code = LoadInChild(LoadInProcess, path, textures, fd, ParentReadsMemory(readyFd));
  } catch (...) {
    code = 126;
  }
  EndChild(code, readyFd);
}

namespace {

// The limits a load runs under: the defaults for those not given. A model file's own time
// grows with its size (*timeBySize); a scene file names others, and keeps 120 s.
ImportLimits LimitsFor(const std::string& path, ImportLimits limits, bool* timeBySize) {
  const ImportLimits defaults = DefaultImportLimits();
  if (limits.memoryBytes == 0) limits.memoryBytes = defaults.memoryBytes;
  *timeBySize = !(limits.seconds > 0) && !IsSceneFilePath(path);
  if (*timeBySize) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    limits.seconds = ec ? defaults.seconds : DefaultImportSeconds(bytes);
  }
  if (!(limits.seconds > 0)) limits.seconds = defaults.seconds;
  return limits;
}

// Rebuilds under root the result the child wrote to fd (child: its process while it exits,
// whose memory holds the arrays it left in place; 0 once it is gone). Answers "" when the
// scene was read and loaded, else the message.
std::string TakeLoadResult(int fd, const std::string& path, pid_t child, std::uint64_t memoryLimit, SceneNode& root,
                           ImportReport* report) {
  // Sealed first: a child that shrank the file under the mapping would fault this process.
  struct stat st;
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
    return path + ": cannot read the import result: " + std::strerror(errno);
  if (fstat(fd, &st) != 0 || st.st_size <= 0) return path + ": the import process handed back nothing";
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) return path + ": cannot read the import result: " + std::strerror(errno);
  std::string message, problem;
  bool read = false, loaded = false;
  try {
    // The arrays the child says it holds are in its memory, which is within its limit: a
    // child claiming more is refused before anything is allocated for it.
    const std::uint64_t held = child > 0 ? std::min<std::uint64_t>(memoryLimit, HeldBytes(child)) : 0;
    read = ReadLoadResult(data, size, root, report, &loaded, &message, &problem, ArraySource{child, held});
  } catch (...) {
    problem = "not enough memory for the scene";
  }
  munmap(data, size);
  if (!read) return path + ": " + problem;
  if (!loaded) return message.empty() ? path + ": cannot be read" : message;
  return "";
}

// The command line of a fresh import program: the result's file, the ready channel, the
// caller, the limits, the temporary folder, the scene and the texture search.
std::vector<std::string> ChildArguments(const std::string& program, int fd, int readyFd, const ImportLimits& limits,
                                        const std::string& path, const TextureSearch& textures) {
  std::vector<std::string> args = {program,
                                   kImportChildCommand,
                                   std::to_string(fd),
                                   std::to_string(readyFd),
                                   std::to_string(getpid()),
                                   std::to_string(limits.memoryBytes),
                                   ExactSeconds(limits.seconds),
                                   TemporaryFolder(),
                                   path,
                                   textures.confine ? "1" : "0"};
  args.insert(args.end(), textures.folders.begin(), textures.folders.end());
  return args;
}

// What went wrong with the child, "" when it ended well.
std::string OutcomeProblem(const ChildOutcome& outcome, const std::string& path, const ImportLimits& limits,
                           bool timeBySize) {
  switch (outcome.kind) {
    case ChildOutcome::Kind::NotStarted: return path + ": cannot start the import process: " + outcome.error;
    case ChildOutcome::Kind::Crashed:
      return path + ": crashed while reading (signal " + std::to_string(outcome.signal) + ")";
    case ChildOutcome::Kind::TimedOut:
      return path + ": gave up after " + FormatSeconds(limits.seconds) + " s" +
             (timeBySize ? " (the time a file of its size is given; --import-timeout sets another)" : "");
    case ChildOutcome::Kind::OutOfMemory: return path + ": needed more than " + FormatMemorySize(limits.memoryBytes);
    case ChildOutcome::Kind::Exited: break;
  }
  if (outcome.code == kExitOutOfMemory) return path + ": needed more than " + FormatMemorySize(limits.memoryBytes);
  if (outcome.code == kExitCannotWrite) return path + ": not enough memory to hand the scene over";
  if (outcome.code != 0) return path + ": the import process failed (exit code " + std::to_string(outcome.code) + ")";
  return "";
}

}  // namespace

bool LoadSceneIsolatedWith(const SceneLoader& loader, const std::string& path, SceneNode& root,
                           ImportReport* report, std::string* error, const TextureSearch& textures,
                           ImportLimits given) {
  bool timeBySize = false;
  const ImportLimits limits = LimitsFor(path, given, &timeBySize);
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };

  // A caller with other threads gets a fresh program as its child where one is known (one
  // of the threads may hold a lock the reader needs, held for ever in a forked copy); the
  // plain loader only, as a stand-in cannot cross into another program.
  const auto* plain =
      loader.target<bool (*)(const std::string&, SceneNode&, ImportReport*, std::string*, const TextureSearch&)>();
  const std::string program =
      plain && *plain == LoadInProcess && !ChildProgram().empty() && OtherThreadsRunning() ? ChildProgram() : "";
  MemoryFile result;
  if (result.fd() < 0) return fail(path + ": cannot start the import process: " + std::strerror(errno));
  const int fd = result.fd();

  // The result, rebuilt under root as soon as the child has written it (while it exits).
  bool taken = false;
  std::string takenError;
  auto take = [&](pid_t child) {
    taken = true;
    takenError = TakeLoadResult(fd, path, child, limits.memoryBytes, root, report);
  };
  const ChildOutcome outcome =
      program.empty()
          ? RunInChild(
                limits, TemporaryFolder(),
                [&](int channel) { return LoadInChild(loader, path, textures, fd, ParentReadsMemory(channel)); },
                take)
          : RunProgramInChild(
                limits, program,
                [&](int readyFd) { return ChildArguments(program, fd, readyFd, limits, path, textures); }, {fd},
                take);
  if (const std::string problem = OutcomeProblem(outcome, path, limits, timeBySize); !problem.empty())
    return fail(problem);
  if (!taken) take(0);
  if (!takenError.empty()) return fail(takenError);
  return true;
}

bool LoadSceneIsolated(const std::string& path, SceneNode& root, ImportReport* report, std::string* error,
                       const TextureSearch& textures, ImportLimits limits) {
  return LoadSceneIsolatedWith(LoadInProcess, path, root, report, error, textures, limits);
}

}  // namespace standalone
