// Internal to the scene-file reader: a JSON value with the path that leads to it
// ("nodes[0].mesh.faces[3].v[1]"), so that every complaint names the element.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace standalone {

// A fault in a scene file: the message already names the file and the element.
class SceneFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pairs a pointer into a parsed JSON document with the file name and the path text that led to it.
// Stepping into a member or element yields a new JsonValue with a longer path, and the readers
// check the type and convert, or throw SceneFileError through Fail. The JSON itself is not copied,
// so the document must outlive every JsonValue taken from it.
class JsonValue {
 public:
  JsonValue(const nlohmann::json& value, std::string file, std::string path)
      : value_(&value), file_(std::move(file)), path_(std::move(path)) {}

  const nlohmann::json& json() const { return *value_; }
  const std::string& path() const { return path_; }
  const std::string& file() const { return file_; }

  [[noreturn]] void Fail(const std::string& what) const {
    throw SceneFileError(file_ + ": " + (path_.empty() ? std::string("top level") : path_) + ": " + what);
  }

  // A null member counts as missing. The checks run left to right, so the lookup by key is reached
  // only for an object that holds the key.
  bool Has(const char* key) const { return value_->is_object() && value_->contains(key) && !(*value_)[key].is_null(); }
  JsonValue operator[](const char* key) const {
    if (!Has(key)) Fail(std::string("\"") + key + "\" is missing");
    return JsonValue((*value_)[key], file_, path_.empty() ? key : path_ + "." + key);
  }
  // There is no bounds check here: keep i below ArraySize(), which also proves that the value is
  // an array.
  JsonValue operator[](std::size_t i) const {
    return JsonValue((*value_)[i], file_, path_ + "[" + std::to_string(i) + "]");
  }
  // Makes v[0] compile: a literal 0 converts equally well to const char* and std::size_t, and this
  // exact match settles it.
  JsonValue operator[](int i) const { return (*this)[static_cast<std::size_t>(i)]; }
  JsonValue Member(const std::string& key) const {
    return JsonValue((*value_)[key], file_, path_ + "." + key);
  }

  const JsonValue& ExpectObject() const {
    if (!value_->is_object()) Fail("expected an object, found " + TypeName());
    return *this;
  }
  std::size_t ArraySize() const {
    if (!value_->is_array()) Fail("expected an array, found " + TypeName());
    return value_->size();
  }
  std::string String() const {
    if (!value_->is_string()) Fail("expected a string, found " + TypeName());
    return value_->get<std::string>();
  }
  bool Bool() const {
    if (value_->is_boolean()) return value_->get<bool>();
    // The integers 0 and 1 pass as booleans; 2 and 1.0 end in Fail.
    if (value_->is_number_integer()) {
      const auto n = value_->get<long long>();
      if (n == 0 || n == 1) return n == 1;
    }
    Fail("expected true, false, 0 or 1, found " + TypeName());
  }
  float Float() const {
    if (!value_->is_number()) Fail("expected a number, found " + TypeName());
    const double d = value_->get<double>();
    // The bound lies below the largest float, about 3.4e38, so the narrowing cast cannot overflow.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) Fail("number out of range");
    return static_cast<float>(d);
  }
  // An integer within [low, high].
  long long Int(long long low, long long high, const char* what = "value") const {
    long long n = 0;
    if (value_->is_number_integer()) {
      // Compared as unsigned first, because a value above the long long range would turn negative
      // in the conversion below: 18446744073709551615 would read as -1.
      if (value_->is_number_unsigned() && value_->get<std::uint64_t>() > static_cast<std::uint64_t>(high))
        Fail(std::string(what) + " " + std::to_string(value_->get<std::uint64_t>()) + " out of range (" +
             std::to_string(low) + " to " + std::to_string(high) + ")");
      n = value_->get<long long>();
    } else if (value_->is_number_float()) {
      const double d = value_->get<double>();
      // Whole floats such as 3.0 pass and 3.5 fails; NaN fails the comparison with its floor. Up
      // to 9.0e15, just under 2^53, a double holds every integer exactly, so the cast loses
      // nothing.
      if (!(d == std::floor(d)) || std::fabs(d) > 9.0e15) Fail("expected an integer, found " + value_->dump());
      n = static_cast<long long>(d);
    } else {
      Fail("expected an integer, found " + TypeName());
    }
    if (n < low || n > high)
      Fail(std::string(what) + " " + std::to_string(n) + " out of range (" + std::to_string(low) + " to " +
           std::to_string(high) + ")");
    return n;
  }

  std::string TypeName() const {
    switch (value_->type()) {
      case nlohmann::json::value_t::null: return "null";
      case nlohmann::json::value_t::object: return "an object";
      case nlohmann::json::value_t::array: return "an array";
      case nlohmann::json::value_t::string: return "a string";
      case nlohmann::json::value_t::boolean: return "a boolean";
      case nlohmann::json::value_t::binary: return "binary data";
      case nlohmann::json::value_t::discarded: return "nothing";
      default: return "a number";
    }
  }

 private:
  const nlohmann::json* value_;
  std::string file_;
  std::string path_;
};

}  // namespace standalone
