// The JSON bodies of the studio's actions, read field by field with their types and ranges
// checked before any conversion: a body that is not an object, a missing field, a field of
// another type or a number out of range gives one message naming the field, for a 400.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace standalone {

class RequestBody {
 public:
  // Parses the text; an empty body counts as {}.
  explicit RequestBody(const std::string& text);

  // The first problem met so far ("" when none).
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  // A whole number within minimum..maximum (true and false count as 1 and 0 when
  // allowBool). A missing field gives `fallback` when there is one.
  long long Integer(const char* field, long long minimum, long long maximum,
                    std::optional<long long> fallback = {}, bool allowBool = false);
  // A finite number within minimum..maximum.
  double Number(const char* field, double minimum, double maximum);
  // A string; a missing field gives `fallback` when there is one.
  std::string Text(const char* field, std::optional<std::string> fallback = {});
  // An array of exactly `count` finite numbers, each within -limit..limit.
  std::vector<double> Numbers(const char* field, std::size_t count, double limit);

 private:
  const nlohmann::json* Field(const char* field, bool required);
  void Fail(const std::string& message);
  nlohmann::json body_;
  std::string error_;
};

}  // namespace standalone
