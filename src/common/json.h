// Kestrava's own JSON value: ordered objects, integers of any size kept as their digits,
// and a "raw" node that carries already-written JSON text (the listing streams its reply).
// Reading goes through nlohmann's SAX parser so that big integers stay exact.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrava {

class Json {
 public:
  enum class Kind { null, boolean, integer, big_integer, number, string, array, object, raw };
  using Member = std::pair<std::string, Json>;

  Json() = default;                      // null
  Json(std::nullptr_t) {}
  Json(bool b) : kind_(Kind::boolean), bool_(b) {}
  Json(int i) : kind_(Kind::integer), int_(i) {}
  Json(long i) : kind_(Kind::integer), int_(i) {}
  Json(long long i) : kind_(Kind::integer), int_(i) {}
  Json(double d) : kind_(Kind::number), number_(d) {}
  Json(const char* s) : kind_(Kind::string), text_(s) {}
  Json(std::string s) : kind_(Kind::string), text_(std::move(s)) {}
  Json(std::string_view s) : kind_(Kind::string), text_(s) {}

  static Json object(std::initializer_list<Member> members = {});
  static Json array(std::vector<Json> items = {});
  // An integer written in decimal of any size ("-123456789012345678901234567890").
  static Json big_integer(std::string digits);
  // Text that is already valid compact JSON; written out unchanged.
  static Json raw(std::string json_text);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::null; }
  bool is_object() const { return kind_ == Kind::object; }
  bool is_array() const { return kind_ == Kind::array; }
  bool is_string() const { return kind_ == Kind::string; }
  bool is_bool() const { return kind_ == Kind::boolean; }
  // integer or big_integer
  bool is_integer() const { return kind_ == Kind::integer || kind_ == Kind::big_integer; }
  bool is_number() const { return kind_ == Kind::number; }

  bool as_bool() const { return bool_; }
  std::int64_t as_int() const { return int_; }           // Kind::integer only
  double as_number() const { return number_; }           // Kind::number only
  const std::string& as_string() const { return text_; } // string, big_integer digits, raw text
  const std::vector<Json>& items() const { return items_; }
  std::vector<Json>& items() { return items_; }
  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }

  // Object access: the value of the member named `key`, or nullptr.
  const Json* find(std::string_view key) const;
  // Adds or replaces a member (a replaced member keeps its position).
  Json& set(std::string key, Json value);
  void push_back(Json value) { items_.push_back(std::move(value)); }

  // Same kind and value. integer and big_integer compare by their digits; object members
  // compare by name, whatever their order; a NaN number equals nothing.
  bool operator==(const Json& other) const;

 private:
  Kind kind_ = Kind::null;
  bool bool_ = false;
  std::int64_t int_ = 0;
  double number_ = 0.0;
  std::string text_;
  std::vector<Json> items_;
  std::vector<Member> members_;
};

// The reply form: compact (no spaces), UTF-8 with non-ASCII written as itself.
// Throws std::invalid_argument for a non-finite number (replies never carry NaN or infinity).
std::string to_reply_json(const Json& value);

// The stored form: separators ", " and ": ", pure ASCII with lowercase \uXXXX escapes
// (surrogate pairs above U+FFFF), integers digit for digit, other numbers as float_text().
std::string to_stored_json(const Json& value);

// A double as the shortest text that reads back to it: ".0" added to whole values,
// exponent form (1e+16, 1e-05) when the decimal exponent is 16 or more or below -4.
// Non-finite values give "Infinity", "-Infinity" or "NaN".
std::string float_text(double d);
// float_text() appended to `out`, with no allocation of its own (for long replies).
void append_float_text(std::string& out, double d);

// Parses JSON text. Integers beyond 64 bits become big_integer; duplicate object keys keep
// the first position and the last value. Throws JsonParseError on malformed text, and on
// nesting deeper than 1000 arrays and objects (so no text can exhaust the stack), and on a
// number with fraction or exponent beyond the range of a double.
struct JsonParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
Json parse_json(std::string_view text);

// Appends `s` to `out` as a JSON string literal (quotes included).
void append_json_string(std::string& out, std::string_view s, bool ascii_only);

}  // namespace kestrava
