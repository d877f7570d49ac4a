// Import limits: defaults scaled to the machine, and sizes as people write them.
#include "standalone/isolation/import_limits.h"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace standalone {

// Works out how much memory and time an import gets by default, and turns sizes and times into
// message text. Parsing and formatting share powers of two as units, so "0.25G" becomes 268435456
// bytes and prints as "256 MB". The functions keep no state between calls and can be called in any
// order.
ImportLimits DefaultImportLimits() {
  ImportLimits limits;
  limits.memoryBytes = kImportMemoryCap;
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    const std::uint64_t physical = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    // Dividing first keeps the product from overflowing. With 4 GB of RAM the limit drops to 3 GB;
    // with 8 GB the cap stays.
    if (physical / 4 * 3 < limits.memoryBytes) limits.memoryBytes = physical / 4 * 3;
  }
  limits.seconds = kImportSeconds;
  return limits;
}

// Rounds up: a 4 MB file gets 6 s, a single byte 2.1 s.
double DefaultImportSeconds(std::uint64_t fileBytes) {
  // In tenths of a second, so that messages show it as it was set.
  return std::ceil(20.0 + static_cast<double>(fileBytes) / static_cast<double>(1u << 20) * 10.0) / 10.0;
}

std::optional<std::uint64_t> ParseMemorySize(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(s, &end);
  // Written as !(value > 0) so that NaN is refused too.
  if (end == s || !(value > 0) || !std::isfinite(value)) return std::nullopt;
  std::string unit(end);
  for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  double scale = 0;
  if (unit.empty() || unit == "M" || unit == "MB")
    scale = 1 << 20;
  else if (unit == "G" || unit == "GB")
    scale = 1 << 30;
  else if (unit == "K" || unit == "KB")
    scale = 1 << 10;
  else if (unit == "T" || unit == "TB")
    scale = static_cast<double>(std::uint64_t{1} << 40);
  else if (unit == "B")
    scale = 1;
  else
    return std::nullopt;
  const double bytes = value * scale;
  // Checked before the cast, which is undefined for a double beyond the integer's range.
  if (bytes < 1 || bytes > 9.0e18) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

std::string FormatMemorySize(std::uint64_t bytes) {
  struct Unit {
    std::uint64_t size;
    const char* name;
  };
  // Largest unit first; anything below 1024 falls through to plain bytes.
  for (const Unit u :
       {Unit{std::uint64_t{1} << 30, "GB"}, Unit{std::uint64_t{1} << 20, "MB"}, Unit{1024, "kB"}}) {
    if (bytes < u.size) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%.4g %s", static_cast<double>(bytes) / static_cast<double>(u.size),
                  u.name);
    return text;
  }
  return std::to_string(bytes) + " bytes";
}

std::string FormatSeconds(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", seconds);
  return text;
}

}  // namespace standalone
