// Reading a channel number out of a UV set name.
#include "standalone/import/uv_set_names.h"

#include <cctype>
#include <string>

namespace standalone {

int ChannelFromUVSetName(std::string_view name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view prefix : {"uvchannel", "channel", "map"}) {
    if (lower.rfind(prefix, 0) != 0) continue;
    std::string_view rest = std::string_view(lower).substr(prefix.size());
    // Drops one separator at most: "map__3" leaves "_3", which fails the digit test below and
    // gives 0.
    if (!rest.empty() && (rest[0] == '_' || rest[0] == ' ')) rest.remove_prefix(1);
    // Two characters at most keep n within 99, so "map 100" gives 0, as does a bare "map".
    if (rest.empty() || rest.size() > 2) return 0;
    int n = 0;
    for (char c : rest) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    // "map 07" gives 7, but "map 00" gives 0.
    return n >= 1 && n <= 99 ? n : 0;
  }
  return 0;
}

}  // namespace standalone
