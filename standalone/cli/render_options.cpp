// Parsing the command line's values: colours, strict decimal numbers, output patterns.
#include "standalone/cli/render_options.h"

#include <utility>

namespace standalone {

int WorseExit(int a, int b) {
  auto rank = [](int code) {
    switch (code) {
      case kExitWritten: return 0;
      case kExitStrict: return 1;
      case kExitFailed: return 2;
      case kExitUsage: return 3;
      default: return 2;  // anything else (a crash, a signal) counts as a failure
    }
  };
  if (rank(a) != rank(b)) return rank(a) > rank(b) ? a : b;
  return a == kExitWritten || a == kExitStrict || a == kExitFailed || a == kExitUsage ? a : kExitFailed;
}

std::optional<COLORREF> ParseColor(const std::string& text) {
  unsigned r = 0, g = 0, b = 0;
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  if (hex.size() == 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
    unsigned v = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    r = v >> 16;
    g = (v >> 8) & 0xFF;
    b = v & 0xFF;
  } else {
    // r,g,b: three decimal numbers 0-255, nothing else.
    std::optional<long long> parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      std::size_t comma = text.find(',', start);
      if ((i < 2) != (comma != std::string::npos)) return std::nullopt;
      std::string part = text.substr(start, i < 2 ? comma - start : std::string::npos);
      parts[i] = ParseDecimal(part, 0, 255);
      if (!parts[i]) return std::nullopt;
      start = comma + 1;
    }
    r = static_cast<unsigned>(*parts[0]);
    g = static_cast<unsigned>(*parts[1]);
    b = static_cast<unsigned>(*parts[2]);
  }
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

std::optional<long long> ParseDecimal(const std::string& text, long long minimum, long long maximum) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i == text.size() || text.size() - i > 18) return std::nullopt;  // empty, or beyond any limit we use
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

namespace {

// A field's value as one file-name part: the names come from the model file, so a slash
// must not lead the output into another folder ("../x" stays in the folder -o names), and a
// newline or other control character must not end up in a file name.
std::string FileNamePart(std::string value) {
  for (char& c : value)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  if (value.find_first_not_of('.') == std::string::npos)
    for (char& c : value) c = '_';
  return value;
}

}  // namespace

std::string ExpandOutputPattern(const std::string& pattern, const std::string& stem, const std::string& node,
                                const std::string& udim) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    bool replaced = false;
    for (const auto& [field, value] : {std::pair<std::string, const std::string*>{"{stem}", &stem},
                                       {"{node}", &node}, {"{udim}", &udim}}) {
      if (!value->empty() && pattern.compare(i, field.size(), field) == 0) {
        out += FileNamePart(*value);
        i += field.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += pattern[i++];
  }
  return out;
}

bool HasField(const std::string& pattern, const std::string& field) {
  return pattern.find("{" + field + "}") != std::string::npos;
}

std::string OutputFormat(const RenderOptions& options) {
  if (!options.format.empty()) return FormatFromExtension("x." + options.format);
  if (options.outputPath == "-") return "png";
  return FormatFromExtension(options.outputPath);
}

}  // namespace standalone
