// The command line's --import-memory and --import-timeout, registered on a command with one
// call (header only: it needs CLI11, which only the program links).
#pragma once

#include <CLI/CLI.hpp>

#include "standalone/isolation/import_limits.h"

namespace standalone {

inline void AddImportLimitOptions(CLI::App* command, ImportLimits& limits) {
  command
      ->add_option_function<std::string>(
          "--import-memory",
          [&limits](const std::string& text) {
            const std::optional<std::uint64_t> bytes = ParseMemorySize(text);
            if (!bytes) throw CLI::ValidationError("--import-memory", "expected a size such as 4G or 512M");
            limits.memoryBytes = *bytes;
          },
          "Memory the model import may take, such as 4G or 512M (default 4G, at most 3/4 of the machine's)")
      ->type_name("SIZE");
  command
      ->add_option_function<double>(
          "--import-timeout",
          [&limits](double seconds) {
            if (!(seconds > 0) || seconds > 1e6)
              throw CLI::ValidationError("--import-timeout", "expected seconds above 0");
            limits.seconds = seconds;
          },
          "Seconds the model import may take (default 2 s and 1 s per MB of the model file; 120 s for a "
          "scene file)")
      ->type_name("SECONDS");
}

}  // namespace standalone
