// Before a model file goes to the reader: the counts and lengths its header claims, checked
// against the file's size, so that a file that lies about its size is refused at once
// instead of making the reader allocate and wait for data that is not there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace standalone {

// "" when what `path` claims fits in it, or when its format makes no such claims; otherwise
// the problem, naming the claim, such as
//   "the PLY header claims 100000000 vertex, 1 face elements (at least 600000002 bytes) but 26 bytes
//   follow it".
// Formats checked, by extension or content: PLY (counts of each element; a header that ends
// before end_header), STL (the binary triangle count), GLB (header and chunk lengths) and
// glTF (buffer, buffer view and accessor lengths), DAE (array, accessor and primitive counts).
// The file is only read, never run; a file that cannot be opened answers "" (the reader
// names that problem itself).
std::string SizeClaimProblem(const std::string& path);

// The checks on a file's bytes, one per format; `folder` is where a glTF file's external
// buffers are looked for. Same answers as SizeClaimProblem.
std::string PlyClaimProblem(std::string_view file);
std::string StlClaimProblem(std::string_view file);
std::string GltfClaimProblem(std::string_view file, const std::string& folder);
std::string DaeClaimProblem(std::string_view file);

// a × b, or UINT64_MAX when it does not fit: a claim too large to count is still too large.
inline std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
// The parts, numbers in decimal, joined into one message.
template <typename... Parts>
std::string Message(const Parts&... parts) {
  std::string text;
  auto add = [&text](const auto& part) {
    if constexpr (std::is_arithmetic_v<std::decay_t<decltype(part)>>)
      text += std::to_string(part);
    else
      text += part;
  };
  (add(parts), ...);
  return text;
}

inline std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

}  // namespace standalone
