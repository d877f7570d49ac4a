// Size claims of COLLADA files: every array, accessor and primitive element states in its
// count attribute how many values follow, and the reader reserves room for them. Each value
// takes at least two characters of the file (a digit and a separator), so a count beyond
// half the file's size cannot be true.
#include <algorithm>
#include <cstring>
#include <string>

#include "standalone/import/size_claims.h"

namespace standalone {
namespace {

// An element whose count attribute the reader trusts, and the values one count stands for
// at the least (an accessor's are its stride's).
struct CountedElement {
  const char* tag;
  std::uint64_t valuesPerCount;
};
constexpr CountedElement kCounted[] = {
    {"<float_array", 1}, {"<int_array", 1}, {"<bool_array", 1}, {"<Name_array", 1}, {"<IDREF_array", 1},
    {"<accessor", 1},    {"<triangles", 3}, {"<lines", 2},      {"<polylist", 3},   {"<polygons", 3},
    {"<tristrips", 3},   {"<trifans", 3},   {"<linestrips", 2}};

// The decimal value of attribute `name` in the tag text, or nullopt without one.
bool Attribute(std::string_view tag, const char* name, std::uint64_t* value) {
  const std::string key = std::string(" ") + name + "=";
  std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return false;
  at += key.size();
  if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) return false;
  ++at;
  std::uint64_t n = 0;
  bool digits = false;
  for (; at < tag.size() && tag[at] >= '0' && tag[at] <= '9'; ++at, digits = true)
    n = SaturatingSum(SaturatingProduct(n, 10), static_cast<std::uint64_t>(tag[at] - '0'));
  *value = n;
  return digits;
}

}  // namespace

std::string DaeClaimProblem(std::string_view file) {
  const std::uint64_t room = SaturatingSum(file.size(), 1) / 2;  // values the file can hold
  for (const CountedElement& element : kCounted) {
    const std::size_t tagLength = std::strlen(element.tag);
    for (std::size_t at = file.find(element.tag); at != std::string_view::npos;
         at = file.find(element.tag, at + 1)) {
      const std::size_t close = file.find('>', at);
      const std::size_t after = at + tagLength;
      if (close == std::string_view::npos || after >= file.size()) break;
      if (file[after] != ' ' && file[after] != '\t' && file[after] != '\n' && file[after] != '\r') continue;
      std::string_view tag = file.substr(at, close - at);
      // Attributes may be spread over lines: read them as if spaced.
      std::string spaced(tag);
      for (char& c : spaced)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
      std::uint64_t count = 0, stride = 1;
      if (!Attribute(spaced, "count", &count)) continue;
      if (std::strcmp(element.tag, "<accessor") == 0) Attribute(spaced, "stride", &stride);
      const std::uint64_t values =
          SaturatingProduct(count, std::max<std::uint64_t>(stride, 1) * element.valuesPerCount);
      if (values > room)
        return element.valuesPerCount > 1 || stride > 1
                   ? Message(element.tag, "> claims ", count, " items (", values,
                             " values) but the file holds ", file.size(), " bytes")
                   : Message(element.tag, "> claims ", count, " values but the file holds ", file.size(),
                             " bytes");
    }
  }
  return "";
}

}  // namespace standalone
