// Loading a scene the safe way: the model file is parsed and its images decoded in a child
// process with a memory cap, a time cap and no write access beyond the temporary folder;
// the parent rebuilds the scene the child built. A crash, hang or runaway child becomes one
// message naming the file and what happened. The command line, batch rendering and the
// studio all load scenes through LoadSceneIsolated; LoadScene (in-process) stays for tests
// and benchmarks.
#pragma once

#include <functional>
#include <string>

#include "standalone/import/import_report.h"
#include "standalone/import/texture_cache.h"
#include "standalone/isolation/import_limits.h"
#include "standalone/runtime/scene.h"

namespace standalone {

// As LoadScene(path, root, report, error, textures), run in a child process under `limits`
// (0 in either field: its default). On failure root is unchanged and *error is one line:
//   "<path>: crashed while reading (signal 11)"
//   "<path>: gave up after 120 s"
//   "<path>: needed more than 4 GB"
// or the load's own message. No child is left running when it returns. Never throws.
bool LoadSceneIsolated(const std::string& path, SceneNode& root, ImportReport* report, std::string* error,
                       const TextureSearch& textures = {}, ImportLimits limits = {});

// What the child runs in place of LoadScene; only tests give one (to stand in for a model
// reader that crashes, hangs or allocates without bound). Same contract as LoadScene.
using SceneLoader = std::function<bool(const std::string& path, SceneNode& root, ImportReport* report,
                                       std::string* error, const TextureSearch& textures)>;

// LoadSceneIsolated with `loader` run in the child instead of LoadScene.
bool LoadSceneIsolatedWith(const SceneLoader& loader, const std::string& path, SceneNode& root,
                           ImportReport* report, std::string* error, const TextureSearch& textures,
                           ImportLimits limits);

// The program a caller with other threads runs as its import child (see RunImportChildCommand);
// empty (the default): always a forked child. The command line sets "/proc/self/exe".
void SetImportChildProgram(const std::string& program);

// The hidden command that makes a program the import child: `<program> __import-child ...`
// with the arguments LoadSceneIsolated gives it. Returns only on arguments it cannot take
// (answering 2); otherwise the process ends with the child's exit code.
inline constexpr const char* kImportChildCommand = "__import-child";
int RunImportChildCommand(int argc, char** argv);

}  // namespace standalone
