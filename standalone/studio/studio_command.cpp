// maploom studio: starts the studio, prints its address, opens it in the desktop's browser
// when there is one, and runs until Ctrl+C.
#include "standalone/studio/studio_command.h"

#include <spawn.h>
#include <sys/wait.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "standalone/cli/camera_options.h"
#include "standalone/cli/render_options.h"
#include "standalone/isolation/scene_option_flags.h"
#include "standalone/studio/launch_file.h"
#include "standalone/studio/studio.h"

// POSIX leaves this declaration to the program. OpenInBrowser passes it on so that the opener sees
// the same DISPLAY and other variables as the studio.
extern char** environ;

namespace standalone {
namespace {

// Set by the signal handler, read by the watcher thread: a lock-free atomic is safe for both
// (a volatile sig_atomic_t is safe only for the handler and the thread it interrupts).
std::atomic<bool> endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnEndSignal(int) { endRequested = true; }

// The desktop's opener on a private launch file that takes the browser to the address, so
// that no process argument carries the token; never through a shell; only where a desktop
// session is running.
void OpenInBrowser(Studio& studio) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
  std::string error;
  const std::optional<std::string> launch = WriteLaunchFile(studio.privateFolder(), studio.Address(), &error);
  if (!launch) {
    std::fprintf(stderr, "maploom studio: warning: no browser opened: %s\n", error.c_str());
    studio.AddStartupWarning("no browser opened: " + error);
    return;
  }
  std::string program = "xdg-open", argument = *launch;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ)) {
    const std::string why = "no browser opened: " + program + ": " + std::strerror(failed) + "; open the address above";
    std::fprintf(stderr, "maploom studio: warning: %s\n", why.c_str());
    studio.AddStartupWarning(why);
    return;
  }
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

int RunStudio(const StudioOptions& options, bool noBrowser) {
  Studio studio(options);
  std::string error;
  if (!studio.Start(&error)) {
    std::fprintf(stderr, "maploom studio: %s\n", error.c_str());
    return 1;
  }
  std::printf("Maploom Studio is running at %s\n(only this computer can reach it; Ctrl+C ends it)\n",
              studio.Address().c_str());
  std::fflush(stdout);
  if (!noBrowser) OpenInBrowser(studio);

  std::signal(SIGINT, OnEndSignal);
  std::signal(SIGTERM, OnEndSignal);
  std::thread watcher([&] {
    while (!endRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    studio.Stop();
  });
  studio.Wait();
  endRequested = true;
  watcher.join();
  studio.Stop();
  return 0;
}

}  // namespace

namespace {

struct ParsedStudioOptions {
  StudioOptions options;
  bool noBrowser = false;
};

// CLI11 keeps references to these fields and fills them when the command line is parsed, after
// AddStudioCommand has returned, so they live in a static.
ParsedStudioOptions& Parsed() {
  static ParsedStudioOptions parsed;
  return parsed;
}

}  // namespace

CLI::App* AddStudioCommand(CLI::App& app) {
  StudioOptions& options = Parsed().options;
  CLI::App* command = app.add_subcommand("studio", "Open the panel, the viewport and the image window in a web browser");
  command->add_option("scene", options.scenePath, "Model file or Maploom scene file (.json)")->required();
  command->add_option("--port", options.port, "Port on 127.0.0.1 to serve on (default: any free port)")
      ->check(CLI::Range(0, 65535));
  command->add_flag("--no-browser", Parsed().noBrowser, "Only print the address; do not open a browser");
  command->add_flag("--watch", options.watch, "Load the scene again whenever its file changes");
  command->add_flag("--allow-any-path", options.allowAnyPath,
                    "Let Save Image take an absolute file name outside the current folder");
  AddSceneOptions(command, options.scene, LoadsModule::Yes);
  AddCameraSourceOptions(command, options.cameras);
  return command;
}

int RunStudioCommand() {
  if (const std::string usage = CameraSourceUsage(Parsed().options.cameras); !usage.empty()) {
    std::fprintf(stderr, "maploom studio: %s\n", usage.c_str());
    return kExitUsage;
  }
  return RunStudio(Parsed().options, Parsed().noBrowser);
}

}  // namespace standalone
