// The model import of the generated grids (bench/make_grid_obj.py: grid1m.obj, 1,000,000
// triangles; grid4m.obj, 4,000,000) as `maploom render` pays for it: cold, in a fresh
// process. BM_ImportFreshProcess starts this program again for every iteration (a hidden
// --import-child mode) and times the import inside that child, from the first byte read to
// the scene holding its nodes, page faults of the new process included; "process_s" is the
// whole child from spawn to exit. BM_ImportWarm repeats the import in this process (its
// pages already mapped), BM_ReadObjWarm the file reading alone; their ...ProcessCPU forms
// count the CPU time of all the threads (user and system), BM_ImportWarmReusedMemory with
// freed memory kept for reuse as the import child keeps it. The 'threads' argument sets
// MAPLOOM_THREADS for the import (0: unset, one per core).
//
//   build/bench/import_bench [--benchmark_filter=...]
// MAPLOOM_TIMINGS_DIR names the folder of the grids (default /tmp/maploom-timings).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "standalone/import/import_child_malloc.h"
#include "standalone/import/load_scene.h"
#include "standalone/import/obj_file.h"
#include "standalone/runtime/scene.h"

extern char** environ;

namespace {

std::string GridPath(int millions) {
  const char* dir = std::getenv("MAPLOOM_TIMINGS_DIR");
  return std::string(dir ? dir : "/tmp/maploom-timings") + "/grid" + std::to_string(millions) + "m.obj";
}

bool HaveGrid(benchmark::State& state, const std::string& path) {
  if (std::filesystem::exists(path)) return true;
  state.SkipWithError((path + " is missing: bench/make_grid_obj.py writes it").c_str());
  return false;
}

void SetThreads(int threads) {
  if (threads > 0)
    setenv("MAPLOOM_THREADS", std::to_string(threads).c_str(), 1);
  else
    unsetenv("MAPLOOM_THREADS");
}

// The child: imports `path` and prints the seconds the import took and the faces it made;
// with malloc set as the import child sets it.
int ImportChild(const char* path) {
  standalone::SetMallocForTheImportChild();
  const auto start = std::chrono::steady_clock::now();
  standalone::SceneNode root("root");
  standalone::ImportReport report;
  std::string error;
  if (!standalone::LoadScene(path, root, &report, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %lld\n", seconds, report.faces);
  std::fflush(stdout);
  _exit(0);  // as the import child does: no teardown of the scene
}

void BM_ImportFreshProcess(benchmark::State& state) {
  const std::string path = GridPath(static_cast<int>(state.range(0)));
  if (!HaveGrid(state, path)) return;
  SetThreads(static_cast<int>(state.range(1)));
  double processSeconds = 0;
  long long faces = 0;
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) {
      state.SkipWithError("pipe failed");
      break;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = "/proc/self/exe", flag = "--import-child";
    std::vector<char*> argv = {self.data(), flag.data(), const_cast<char*>(path.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    processSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double seconds = 0;
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lld", &seconds, &faces) != 2) {
      state.SkipWithError("the import child failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  SetThreads(0);
  state.counters["process_s"] = benchmark::Counter(processSeconds, benchmark::Counter::kAvgIterations);
  state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_ImportFreshProcess)
    ->ArgNames({"Mtri", "threads"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({4, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

void BM_ImportWarm(benchmark::State& state) {
  const std::string path = GridPath(static_cast<int>(state.range(0)));
  if (!HaveGrid(state, path)) return;
  SetThreads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    standalone::SceneNode root("root");
    std::string error;
    if (!standalone::LoadScene(path, root, nullptr, &error)) state.SkipWithError(error.c_str());
  }
  SetThreads(0);
}
BENCHMARK(BM_ImportWarm)->ArgNames({"Mtri", "threads"})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
// The same with the CPU time of every thread of the process (the parse and the mesh build
// on all their threads): the import's whole CPU cost, which a machine of two cores pays.
BENCHMARK(BM_ImportWarm)
    ->Name("BM_ImportWarmProcessCPU")
    ->ArgNames({"Mtri", "threads"})
    ->Args({1, 0})
    ->Args({1, 2})
    ->Args({1, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReadObjWarm(benchmark::State& state) {
  const std::string path = GridPath(static_cast<int>(state.range(0)));
  if (!HaveGrid(state, path)) return;
  SetThreads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    standalone::ObjModel model;
    std::string error;
    if (standalone::ReadObjFile(path, model, &error) != standalone::ObjReadResult::Read)
      state.SkipWithError(("not read by the OBJ reader: " + error).c_str());
  }
  SetThreads(0);
}
BENCHMARK(BM_ReadObjWarm)->ArgNames({"Mtri", "threads"})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjWarm)
    ->Name("BM_ReadObjWarmProcessCPU")
    ->ArgNames({"Mtri", "threads"})
    ->Args({1, 0})
    ->Args({1, 2})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The warm import with malloc set as the import child sets it (freed blocks kept for reuse),
// so that from the second iteration on the import meets no fresh memory: the CPU time of the
// parse and the mesh build themselves. Registered last: the setting stays for the process.
void BM_ImportWarmReusedMemory(benchmark::State& state) {
  standalone::SetMallocForTheImportChild();
  BM_ImportWarm(state);
}
BENCHMARK(BM_ImportWarmReusedMemory)
    ->ArgNames({"Mtri", "threads"})
    ->Args({1, 0})
    ->Args({1, 2})
    ->Args({1, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--import-child") == 0) return ImportChild(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
