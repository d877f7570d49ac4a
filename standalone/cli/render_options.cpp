// Parsing the command line's colour values.
#include "standalone/cli/render_options.h"

#include <cstdio>

namespace standalone {

std::optional<COLORREF> ParseColor(const std::string& text) {
  unsigned r = 0, g = 0, b = 0;
  char extra = 0;
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() == 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
    unsigned v = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    r = v >> 16;
    g = (v >> 8) & 0xFF;
    b = v & 0xFF;
  } else if (std::sscanf(text.c_str(), "%u,%u,%u%c", &r, &g, &b, &extra) != 3 || r > 255 || g > 255 || b > 255) {
    return std::nullopt;
  }
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

}  // namespace standalone
