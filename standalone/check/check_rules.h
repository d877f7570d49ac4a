// The checks --fail-on can name, what each finds in a node's report, and the parsing of
// --fail-on and --density.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standalone/check/layout_check.h"

namespace check {

enum FailCheck : unsigned {
  kFailFlipped = 1,
  kFailOverlap = 2,
  kFailOutside = 4,
  kFailUdimBorder = 8,
  kFailPadding = 16,  // needs a minimum padding
  kFailDensity = 32,  // needs a density range
  kFailZeroArea = 64,
  kFailAll = 127,
};

// The checks' names as --fail-on takes them, in this order.
const std::vector<std::pair<std::string, FailCheck>>& FailCheckNames();

// "flipped,overlap" or "all" into FailCheck bits; nullopt with *error naming the word that
// is no check.
std::optional<unsigned> ParseFailOn(const std::string& text, std::string* error);

// "MIN:MAX", two numbers with 0 <= MIN <= MAX; nullopt otherwise.
std::optional<std::pair<double, double>> ParseDensityRange(const std::string& text);

// The names of the checks among `checks` that find something in the report, in the order
// of FailCheckNames.
std::vector<std::string> FailingChecks(const NodeReport& report, unsigned checks);

}  // namespace check
