// Edit distance with swaps of neighbours (optimal string alignment), for typo hints.
#include "standalone/cli/suggest.h"

#include <algorithm>

namespace standalone {

int EditDistance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

std::string Nearest(const std::string& word, const std::vector<std::string>& candidates) {
  // Dashes are not letters of the name: "--x" must not be near "-y" by its dashes alone.
  auto bare = [](const std::string& s) { return s.substr(std::min(s.find_first_not_of('-'), s.size())); };
  const std::string w = bare(word);
  std::string best;
  int bestDistance = 3;
  for (const std::string& c : candidates) {
    const int distance = EditDistance(w, bare(c));
    if (distance < bestDistance && 2 * distance < static_cast<int>(w.size())) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace standalone
