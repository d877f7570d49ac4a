// Size claims of glTF and GLB files: the GLB header's total length and each chunk's length
// against the file, each buffer's byteLength against the data it names (the GLB binary
// chunk, a data: URI, an external file), each buffer view against its buffer and each
// accessor (count elements of its type, its stride apart) against its buffer view. Both
// glTF 2 (collections are arrays) and glTF 1 (collections are objects keyed by id).
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "standalone/import/size_claims.h"

namespace standalone {
namespace {

using nlohmann::json;

std::uint32_t ReadU32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// A non-negative integer member, or nullopt when it is absent or not one.
std::optional<std::uint64_t> Unsigned(const json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  const std::int64_t value = it->get<std::int64_t>();
  return value < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(value));
}

// The member of a collection that `ref` names: an index into an array, a key of an object.
const json* Referenced(const json& collection, const json& ref) {
  if (collection.is_array() && ref.is_number_unsigned() && ref.get<std::uint64_t>() < collection.size())
    return &collection[ref.get<std::size_t>()];
  if (collection.is_object() && ref.is_string() && collection.contains(ref.get<std::string>()))
    return &collection[ref.get<std::string>()];
  return nullptr;
}

std::string Name(const json& key) {
  return key.is_string() ? Message("\"", key.get<std::string>(), "\"") : key.dump();
}

// Each member of a collection with its reference (index or key).
template <typename Visit>
std::string ForEach(const json& root, const char* collection, Visit visit) {
  const auto it = root.find(collection);
  if (it == root.end()) return "";
  if (it->is_array()) {
    for (std::size_t i = 0; i < it->size(); ++i)
      if (std::string problem = visit(json(i), (*it)[i]); !problem.empty()) return problem;
  } else if (it->is_object()) {
    for (const auto& [key, value] : it->items())
      if (std::string problem = visit(json(key), value); !problem.empty()) return problem;
  }
  return "";
}

// The bytes a buffer's data holds, when that can be told without reading it.
std::optional<std::uint64_t> BufferData(const json& buffer, const json& ref, const std::string& folder,
                                        std::optional<std::uint64_t> binaryChunk) {
  const auto uri = buffer.find("uri");
  if (uri == buffer.end() || !uri->is_string()) {
    const bool glbBuffer = (ref.is_number() && ref.get<std::uint64_t>() == 0) || ref == "binary_glTF";
    return glbBuffer ? binaryChunk : std::nullopt;
  }
  const std::string text = uri->get<std::string>();
  if (text.rfind("data:", 0) == 0) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::uint64_t payload = text.size() - comma - 1;
    return text.rfind(";base64", comma) != std::string::npos ? payload / 4 * 3 + 2 : payload;
  }
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::path(folder) / text;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;  // the reader says it is missing
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? std::nullopt : std::optional<std::uint64_t>(size);
}

std::uint64_t ComponentBytes(std::uint64_t componentType) {
  switch (componentType) {
    case 5120:
    case 5121:
      return 1;
    case 5122:
    case 5123:
      return 2;
    case 5125:
    case 5126:
      return 4;
    default:
      return 0;
  }
}

std::uint64_t Components(const std::string& type) {
  static const struct {
    const char* name;
    std::uint64_t n;
  } kTypes[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT2", 4}, {"MAT3", 9}, {"MAT4", 16}};
  for (const auto& t : kTypes)
    if (type == t.name) return t.n;
  return 0;
}

// Views and accessors past the end of their buffer are dropped by the reader, which checks
// them itself (a small broken file still loads what fits): they are refused here only when
// the claim reaches this far beyond the data, where it would cost memory and time.
constexpr std::uint64_t kReachBeyondData = std::uint64_t{64} << 20;

// The bytes each buffer's data holds (UINT64_MAX where that cannot be told), by reference.
struct BufferSizes {
  const json* buffers = nullptr;
  const std::string* folder = nullptr;
  std::optional<std::uint64_t> binaryChunk;
  std::uint64_t Held(const json& ref) const {
    const json* buffer = buffers ? Referenced(*buffers, ref) : nullptr;
    if (!buffer) return UINT64_MAX;
    const std::optional<std::uint64_t> data = BufferData(*buffer, ref, *folder, binaryChunk);
    const std::optional<std::uint64_t> claimed = Unsigned(*buffer, "byteLength");
    if (data && claimed) return std::min(*data, *claimed);
    return data ? *data : claimed ? *claimed : UINT64_MAX;
  }
};

bool FarBeyond(std::uint64_t end, std::uint64_t held) {
  return held != UINT64_MAX && end > SaturatingSum(held, kReachBeyondData);
}

// An accessor's claim: count elements of its type, its stride apart, from its offset in its
// buffer; "" when it fits or cannot be told.
std::string AccessorProblem(const json& ref, const json& accessor, const json& views,
                            const BufferSizes& sizes) {
  const json* view = accessor.contains("bufferView") ? Referenced(views, accessor["bufferView"]) : nullptr;
  if (!view || !view->contains("buffer")) return "";
  const std::uint64_t count = Unsigned(accessor, "count").value_or(0);
  const std::string type =
      accessor.contains("type") && accessor["type"].is_string() ? accessor["type"].get<std::string>() : "";
  const std::uint64_t element =
      ComponentBytes(Unsigned(accessor, "componentType").value_or(0)) * Components(type);
  if (count == 0 || element == 0) return "";
  // glTF 1 keeps the stride on the accessor, glTF 2 on the buffer view.
  const std::uint64_t stride =
      Unsigned(accessor, "byteStride").value_or(Unsigned(*view, "byteStride").value_or(0));
  const std::uint64_t bytes = SaturatingSum(SaturatingProduct(count - 1, stride ? stride : element), element);
  const std::uint64_t end = SaturatingSum(
      SaturatingSum(Unsigned(*view, "byteOffset").value_or(0), Unsigned(accessor, "byteOffset").value_or(0)),
      bytes);
  const std::uint64_t held = sizes.Held((*view)["buffer"]);
  if (!FarBeyond(end, held)) return "";
  return Message("accessor ", Name(ref), " claims ", count, " ", type, " elements (", bytes,
                 " bytes) but its buffer ", Name((*view)["buffer"]), " holds ", held);
}

// Buffers, buffer views and accessors of the JSON document against the data they name.
std::string DocumentProblem(const json& root, const std::string& folder,
                            std::optional<std::uint64_t> binaryChunk) {
  // The reader allocates a buffer's byteLength before reading its data: checked exactly.
  std::string problem = ForEach(root, "buffers", [&](const json& ref, const json& buffer) -> std::string {
    const std::optional<std::uint64_t> claimed = Unsigned(buffer, "byteLength");
    const std::optional<std::uint64_t> held = BufferData(buffer, ref, folder, binaryChunk);
    if (claimed && held && *claimed > *held)
      return Message("buffer ", Name(ref), " claims ", *claimed, " bytes but its data holds ", *held);
    return "";
  });
  if (!problem.empty() || !root.contains("buffers")) return problem;
  const BufferSizes sizes{&root["buffers"], &folder, binaryChunk};
  problem = ForEach(root, "bufferViews", [&](const json& ref, const json& view) -> std::string {
    if (!view.contains("buffer")) return "";
    const std::uint64_t end =
        SaturatingSum(Unsigned(view, "byteOffset").value_or(0), Unsigned(view, "byteLength").value_or(0));
    const std::uint64_t held = sizes.Held(view["buffer"]);
    if (!FarBeyond(end, held)) return "";
    return Message("buffer view ", Name(ref), " claims bytes up to ", end, " of buffer ",
                   Name(view["buffer"]), ", which holds ", held);
  });
  if (!problem.empty() || !root.contains("bufferViews")) return problem;
  return ForEach(root, "accessors", [&](const json& ref, const json& accessor) {
    return AccessorProblem(ref, accessor, root["bufferViews"], sizes);
  });
}

// A GLB container: its header and chunks against the file, then its JSON chunk.
std::string GlbProblem(std::string_view file, const std::string& folder) {
  if (file.size() < 12) return Message("too short for a GLB file (", file.size(), " bytes)");
  const std::uint32_t version = ReadU32(file, 4), length = ReadU32(file, 8);
  if (length > file.size())
    return Message("the GLB header claims ", length, " bytes but the file holds ", file.size());
  std::string_view document;
  std::optional<std::uint64_t> binary;
  if (version == 1) {
    if (length < 20) return "";
    const std::uint64_t content = ReadU32(file, 12);
    if (20 + content > length)
      return Message("the GLB header claims ", content, " bytes of content but ", length - 20, " follow it");
    document = file.substr(20, content);
    binary = length - 20 - content;
  } else {
    for (std::uint64_t at = 12, chunk = 0; at + 8 <= length; ++chunk) {
      const std::uint64_t chunkLength = ReadU32(file, at), type = ReadU32(file, at + 4);
      if (at + 8 + chunkLength > length)
        return Message("GLB chunk ", chunk, " claims ", chunkLength, " bytes but ", length - at - 8,
                       " follow it");
      if (type == 0x4E4F534Au && document.empty()) document = file.substr(at + 8, chunkLength);
      if (type == 0x004E4942u && !binary) binary = chunkLength;
      at += 8 + chunkLength;
    }
  }
  const json root = json::parse(document.begin(), document.end(), nullptr, false);
  return root.is_discarded() ? "" : DocumentProblem(root, folder, binary);
}

}  // namespace

std::string GltfClaimProblem(std::string_view file, const std::string& folder) {
  if (file.substr(0, 4) == "glTF") return GlbProblem(file, folder);
  const json root = json::parse(file.begin(), file.end(), nullptr, false);
  // A document the reader cannot parse is its to report.
  return root.is_discarded() ? "" : DocumentProblem(root, folder, std::nullopt);
}

}  // namespace standalone
