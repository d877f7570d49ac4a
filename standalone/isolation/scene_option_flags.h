// The command line's scene options (scene_options.h), registered on a command with one
// call. Header only: it needs CLI11, which only the program links.
#pragma once

#include <CLI/CLI.hpp>

#include "standalone/isolation/scene_options.h"

namespace standalone {

// Binds command-line options to the fields of one SceneOptions, so that parsing a command fills in
// what its scene load reads. The two import limits pass through callbacks that check a value
// before storing it; CLI11 writes the other fields itself. LoadsModule decides whether a command
// offers --module at all.
enum class LoadsModule { No, Yes };

// CLI11 and the two callbacks keep references into `options`, so it must outlive the parse and not
// move before it.
inline void AddSceneOptions(CLI::App* command, SceneOptions& options, LoadsModule loadsModule) {
  // Each --texture-dir takes one value, so a word after it is not swallowed as a second folder;
  // repeated flags add up in order.
  command
      ->add_option("--texture-dir", options.textureDirs,
                   "Folder where texture images are also looked for, after the model's own folder (repeatable)")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""))
      ->take_all()
      ->allow_extra_args(false);
  command->add_flag("--confine", options.confine,
                    "Read texture images only below the scene file's folder and the --texture-dir folders");
  ImportLimits& limits = options.importLimits;
  command
      ->add_option_function<std::string>(
          "--import-memory",
          [&limits](const std::string& text) {
            const std::optional<std::uint64_t> bytes = ParseMemorySize(text);
            if (!bytes) throw CLI::ValidationError("--import-memory", "expected a size such as 4G or 512M");
            limits.memoryBytes = *bytes;
          },
          "Memory the model import may take, such as 4G or 512M (default " + FormatMemorySize(kImportMemoryCap) +
              ", at most 3/4 of the machine's)")
      ->type_name("SIZE");
  command
      ->add_option_function<double>(
          "--import-timeout",
          [&limits](double seconds) {
            // Written as !(seconds > 0) so that NaN is refused along with 0 and negatives; 1e6
            // itself still passes.
            if (!(seconds > 0) || seconds > 1e6)
              throw CLI::ValidationError("--import-timeout", "expected seconds above 0");
            limits.seconds = seconds;
          },
          "Seconds the model import may take (default 2 s and 1 s per MB of the model file; " +
              FormatSeconds(kImportSeconds) + " s for a scene file)")
      ->type_name("SECONDS");
  if (loadsModule == LoadsModule::Yes)
    command->add_option("--module", options.modulePath,
                        "Plug-in module (default: MAPLOOM.dlu beside maploom, else <prefix>/lib/maploom/)")
        ->type_name("PATH");
}

}  // namespace standalone
