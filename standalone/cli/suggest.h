// The nearest known name to a mistyped one, for "did you mean" hints.
#pragma once

#include <string>
#include <vector>

namespace standalone {

// The candidate closest to `word` by edit distance (insertions, deletions, substitutions
// and swaps of neighbours, each counting 1), when it is close enough to be a likely typo:
// at most 2 edits, and fewer than half the word's length. "" when none is.
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);

// The edit distance itself (optimal string alignment).
int EditDistance(const std::string& a, const std::string& b);

}  // namespace standalone
