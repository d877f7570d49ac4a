// Typed, range-checked fields of the studio's request bodies.
#include "standalone/studio/request_body.h"

#include <cmath>

namespace standalone {
namespace {

// Parses a request body once and hands out its fields by name, with type and range checked. The
// readers do not throw on a bad field: they record a message and return a fallback, zero or an
// empty value. Once an error is recorded, Field() yields null for later reads, so a caller can
// read several fields in a row but must check for the error before using the values.
std::string Quoted(const char* field) { return std::string("\"") + field + "\""; }

std::string TypeName(const nlohmann::json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  return "an object";
}

}  // namespace

RequestBody::RequestBody(const std::string& text) {
  // An empty body counts as an object without fields, so it fails only where a required field is
  // read. The `false` turns parse exceptions off; bad JSON comes back as a discarded value
  // instead.
  body_ = text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text, nullptr, false);
  if (body_.is_discarded())
    Fail("the body is not JSON");
  else if (!body_.is_object())
    Fail("the body must be a JSON object, not " + TypeName(body_));
}

void RequestBody::Fail(const std::string& message) {
  // The first message is kept, so a later failure cannot hide the cause.
  if (error_.empty()) error_ = message;
}

// Null means an earlier error, a missing required field or an absent optional one; the last
// records no error. A field present as JSON null is returned and left to the reader's type check.
// The pointer refers into body_.
const nlohmann::json* RequestBody::Field(const char* field, bool required) {
  if (!ok()) return nullptr;
  auto it = body_.find(field);
  if (it == body_.end()) {
    if (required) Fail(Quoted(field) + " is missing");
    return nullptr;
  }
  return &*it;
}

long long RequestBody::Integer(const char* field, long long minimum, long long maximum,
                               std::optional<long long> fallback, bool allowBool) {
  const nlohmann::json* value = Field(field, !fallback.has_value());
  // The fallback is returned as given, without a range check.
  if (!value) return fallback.value_or(0);
  const std::string range = " from " + std::to_string(minimum) + " to " + std::to_string(maximum);
  // A boolean becomes 1 or 0 without being compared with the range.
  if (allowBool && value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_number_integer()) {
    // Unsigned values above the signed range are out of range too.
    if (value->is_number_unsigned() &&
        value->get<unsigned long long>() > static_cast<unsigned long long>(maximum)) {
      Fail(Quoted(field) + " must be a whole number" + range);
      return 0;
    }
    const long long n = value->get<long long>();
    if (n >= minimum && n <= maximum) return n;
  } else if (value->is_number_float()) {
    // A float with a whole value is accepted: 3.0 gives 3, while 3.5 falls through to the error at
    // the end.
    const double d = value->get<double>();
    // Compared as doubles before any conversion: 1e300 and NaN never reach a cast.
    if (std::isfinite(d) && d == std::floor(d) && d >= static_cast<double>(minimum) &&
        d <= static_cast<double>(maximum))
      return static_cast<long long>(d);
  } else {
    Fail(Quoted(field) + " must be a whole number" + range + ", not " + TypeName(*value));
    return 0;
  }
  Fail(Quoted(field) + " must be a whole number" + range);
  return 0;
}

double RequestBody::Number(const char* field, double minimum, double maximum) {
  const nlohmann::json* value = Field(field, true);
  if (!value) return 0;
  if (!value->is_number()) {
    Fail(Quoted(field) + " must be a number, not " + TypeName(*value));
    return 0;
  }
  const double d = value->get<double>();
  if (std::isfinite(d) && d >= minimum && d <= maximum) return d;
  // dump() writes the bounds in short form, 0.5 rather than the 0.500000 of std::to_string.
  Fail(Quoted(field) + " must be a number from " + nlohmann::json(minimum).dump() + " to " +
       nlohmann::json(maximum).dump());
  return 0;
}

std::string RequestBody::Text(const char* field, std::optional<std::string> fallback) {
  const nlohmann::json* value = Field(field, !fallback.has_value());
  if (!value) return fallback.value_or("");
  if (value->is_string()) return value->get<std::string>();
  Fail(Quoted(field) + " must be a string, not " + TypeName(*value));
  return "";
}

std::vector<double> RequestBody::Numbers(const char* field, std::size_t count, double limit) {
  const nlohmann::json* value = Field(field, true);
  if (!value) return {};
  const std::string what =
      Quoted(field) + " must be an array of " + std::to_string(count) + " finite numbers";
  // The length must match exactly; extra numbers are refused, not ignored.
  if (!value->is_array() || value->size() != count) {
    Fail(what);
    return {};
  }
  std::vector<double> out;
  for (const nlohmann::json& item : *value) {
    // The limit applies to the magnitude and is itself allowed: with limit 100, -100 passes and
    // -100.5 fails. One bad item discards the numbers already collected.
    if (!item.is_number() || !std::isfinite(item.get<double>()) || std::fabs(item.get<double>()) > limit) {
      Fail(what + " within " + nlohmann::json(limit).dump());
      return {};
    }
    out.push_back(item.get<double>());
  }
  return out;
}

}  // namespace standalone
