// Size claims of PLY and STL files. A PLY header declares each element's count and the
// properties of one row: a binary row takes at least the sum of its property sizes (a list
// at least its count field), a text row at least two characters a property (a digit and a
// separator). A binary STL holds 50 bytes for each triangle its header counts.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "standalone/import/size_claims.h"

namespace standalone {
namespace {

// Bytes of one PLY scalar type; 0 for a name that is not one.
std::uint64_t PlyTypeSize(const std::string& type) {
  static const struct {
    const char* name;
    std::uint64_t size;
  } kTypes[] = {{"char", 1},  {"uchar", 1},   {"int8", 1},   {"uint8", 1},  {"short", 2}, {"ushort", 2},
                {"int16", 2}, {"uint16", 2},  {"int", 4},    {"uint", 4},   {"int32", 4}, {"uint32", 4},
                {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
  for (const auto& t : kTypes)
    if (type == t.name) return t.size;
  return 0;
}

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The decimal count of an element line; UINT64_MAX when it is too large to hold.
std::uint64_t Count(const std::string& digits) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = SaturatingSum(SaturatingProduct(value, 10), static_cast<std::uint64_t>(c - '0'));
  }
  return value;
}

struct PlyElement {
  std::string name;
  std::uint64_t count = 0;
  std::uint64_t binaryRowBytes = 0;  // the least a binary row takes
  std::uint64_t properties = 0;
};

}  // namespace

std::string PlyClaimProblem(std::string_view file) {
  // Read the header line by line up to end_header.
  std::vector<PlyElement> elements;
  bool binary = false;
  std::size_t at = 0;
  bool ended = false;
  while (at < file.size()) {
    const std::size_t newline = file.find('\n', at);
    const std::string_view line =
        file.substr(at, newline == std::string_view::npos ? file.size() - at : newline - at);
    at = newline == std::string_view::npos ? file.size() : newline + 1;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "end_header") {
      ended = true;
      break;
    }
    if (words[0] == "format" && words.size() > 1) binary = words[1] != "ascii";
    if (words[0] == "element" && words.size() > 2) elements.push_back({words[1], Count(words[2]), 0, 0});
    if (words[0] == "property" && !elements.empty()) {
      PlyElement& e = elements.back();
      ++e.properties;
      // "property list <count type> <item type> name": at least its count field.
      e.binaryRowBytes += PlyTypeSize(words.size() > 2 && words[1] == "list" ? words[2]
                                      : words.size() > 1                     ? words[1]
                                                                             : "");
    }
  }
  if (!ended) return "the PLY header ends before end_header";

  // What the elements need at the least, against what follows the header.
  const std::uint64_t body = file.size() - at;
  // A text file's last value needs no separator after it.
  const std::uint64_t room = binary ? body : body + 1;
  std::uint64_t needed = 0;
  std::string claims;
  for (const PlyElement& e : elements) {
    // A row of no bytes still makes the reader build an element: count it as one byte.
    const std::uint64_t row = binary ? e.binaryRowBytes : 2 * e.properties;
    needed = SaturatingSum(needed, SaturatingProduct(e.count, row == 0 ? 1 : row));
    claims += Message(claims.empty() ? "" : ", ", e.count, " ", e.name);
  }
  if (needed > room)
    return Message("the PLY header claims ", claims, " elements (at least ", needed, " bytes) but ", body,
                   " bytes follow it");
  return "";
}

std::string StlClaimProblem(std::string_view file) {
  // A text STL begins with "solid" and claims no count; a binary file may begin so too, so
  // a count that matches the size exactly is taken as binary first.
  const bool text = file.substr(0, 5) == "solid";
  if (file.size() < 84)
    return text ? ""
                : Message("too short for a binary STL (", file.size(), " bytes; its header alone takes 84)");
  std::uint32_t triangles = 0;
  for (int i = 3; i >= 0; --i) triangles = triangles << 8 | static_cast<unsigned char>(file[80 + i]);
  const std::uint64_t needed = 84 + std::uint64_t{triangles} * 50;
  if (needed <= file.size() || text) return "";
  return Message("the binary STL header claims ", triangles, " triangles (", needed,
                 " bytes) but the file holds ", file.size());
}

}  // namespace standalone
