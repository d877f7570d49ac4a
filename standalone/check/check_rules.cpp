// What each check finds, and the parsing of the options that name checks and ranges.
#include "standalone/check/check_rules.h"

#include <cmath>
#include <cstdlib>

namespace check {

// Turns option text into check bits and density limits, and tells which requested checks a node's
// report trips. One static table pairs each name with its bit: ParseFailOn matches words against
// it to build a mask, and FailingChecks walks it with such a mask, so both share the same names
// and order. A further check needs a table entry, a bit within kFailAll and a case in
// FailingChecks.
const std::vector<std::pair<std::string, FailCheck>>& FailCheckNames() {
  static const std::vector<std::pair<std::string, FailCheck>> names = {
      {"flipped", kFailFlipped}, {"overlap", kFailOverlap}, {"outside", kFailOutside},
      {"udim-border", kFailUdimBorder}, {"padding", kFailPadding}, {"density", kFailDensity},
      {"zero-area", kFailZeroArea}};
  return names;
}

std::optional<unsigned> ParseFailOn(const std::string& text, std::string* error) {
  unsigned bits = 0;
  std::size_t at = 0;
  // With <= an empty text or a trailing comma still yields an empty word, which matches no name,
  // so "flipped," is refused rather than read as "flipped".
  while (at <= text.size()) {
    const std::size_t comma = text.find(',', at);
    const std::string word = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    bool known = word == "all";
    if (known) bits |= kFailAll;
    for (const auto& [name, bit] : FailCheckNames())
      if (word == name) {
        bits |= bit;
        known = true;
      }
    if (!known) {
      std::string list = "all";
      for (const auto& [name, bit] : FailCheckNames()) list += ", " + name;
      *error = "\"" + word + "\" is not a check: use " + list;
      return std::nullopt;
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return bits;
}

std::optional<std::pair<double, double>> ParseDensityRange(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  auto number = [](const std::string& s) -> std::optional<double> {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end test refuses leftover characters, such as the second colon in "1:2:3". strtod skips
    // leading blanks by itself, hence the separate search for them; isfinite refuses "inf" and
    // numbers too large for a double.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || v < 0 || s.find_first_of(" \t") != std::string::npos)
      return std::nullopt;
    return v;
  };
  const auto lo = number(text.substr(0, colon)), hi = number(text.substr(colon + 1));
  if (!lo || !hi || *lo > *hi) return std::nullopt;
  return std::pair(*lo, *hi);
}

std::vector<std::string> FailingChecks(const NodeReport& r, unsigned checks) {
  std::vector<std::string> failing;
  for (const auto& [name, bit] : FailCheckNames()) {
    if (!(checks & bit)) continue;
    bool found = false;
    switch (bit) {
      case kFailFlipped: found = r.flipped > 0; break;
      case kFailOverlap: found = r.overlapping > 0; break;
      case kFailOutside: found = r.outside > 0; break;
      case kFailUdimBorder: found = r.udimBorder > 0; break;
      // The list already holds only pairs closer than the requested padding, so one entry is
      // enough.
      case kFailPadding: found = !r.closePairs.empty(); break;
      case kFailDensity: found = !r.densityOutliers.empty(); break;
      case kFailZeroArea: found = r.zeroArea > 0; break;
      default: break;
    }
    if (found) failing.push_back(name);
  }
  return failing;
}

}  // namespace check
