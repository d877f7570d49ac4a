// The limits a model import runs under in its child process, their defaults and the forms
// the command line writes them in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace standalone {

struct ImportLimits {
  std::uint64_t memoryBytes = 0;  // memory the import may take beyond what the caller holds
  double seconds = 0;             // wall-clock (and CPU) time the import may take
};

// 4 GB (at most three quarters of the machine's physical memory) and 120 s: far beyond what
// a real model needs, well before a runaway one hurts the machine. (The import of a model
// file takes DefaultImportSeconds of its size in place of the 120 s.)
inline constexpr std::uint64_t kImportMemoryCap = std::uint64_t{4} << 30;
inline constexpr double kImportSeconds = 120;  // a scene file
ImportLimits DefaultImportLimits();

// The time a model file of `fileBytes` bytes may take to import when no limit is given: 2 s
// and 1 s for each MB, ten times what the slowest of Assimp's readers needs (a 4 MB IFC
// file imports in 0.16 s), so that a file that hangs the reader is given up on soon.
double DefaultImportSeconds(std::uint64_t fileBytes);

// A size such as "4G", "512M", "1.5GB", "800k" or "2048" (megabytes when no unit is given);
// nullopt when it is not one or is 0.
std::optional<std::uint64_t> ParseMemorySize(const std::string& text);

// A size for messages: "4 GB", "1.5 GB", "512 MB", "800 kB", "17 bytes".
std::string FormatMemorySize(std::uint64_t bytes);

// Seconds for messages: "120", "0.5".
std::string FormatSeconds(double seconds);

}  // namespace standalone
