// Field conversions of the body binder and the 422 fault entries.
#include "host/body_binder.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "common/text_rules.h"
#include "common/utf8.h"

namespace kestrava {
namespace {

constexpr auto kIntMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kIntMax = std::numeric_limits<std::int64_t>::max();

Location at(const Location& loc, std::size_t index) {
  Location out = loc;
  out.push_back(Json(static_cast<long long>(index)));
  return out;
}

// An integral JSON value as int64 (saturating beyond 64 bits), nullopt for anything else.
// `fractional` tells a number with a fraction apart from a value of another type.
std::optional<std::int64_t> integral_value(const Json& value, bool& fractional) {
  fractional = false;
  switch (value.kind()) {
    case Json::Kind::integer:
      return value.as_int();
    case Json::Kind::big_integer:
      return value.as_string().starts_with("-") ? kIntMin : kIntMax;
    case Json::Kind::number: {
      const double d = value.as_number();
      if (!std::isfinite(d) || std::trunc(d) != d) {
        fractional = true;
        return std::nullopt;
      }
      // 2^63 is exactly representable; anything at or beyond it saturates.
      if (d >= 9223372036854775808.0) return kIntMax;
      if (d < -9223372036854775808.0) return kIntMin;
      return static_cast<std::int64_t>(d);
    }
    default:
      return std::nullopt;
  }
}

bool fits_64_bits(const Json& value) {
  if (value.kind() == Json::Kind::big_integer) return false;
  if (value.kind() == Json::Kind::number) {
    const double d = value.as_number();
    return d < 9223372036854775808.0 && d >= -9223372036854775808.0;
  }
  return true;
}

void add_integer_fault(bool fractional, const Location& loc, const Json& value, Faults& faults) {
  if (fractional)
    faults.push_back(input_fault("int_from_float", loc,
                                 "Input should be a valid integer, got a number with a fractional part", value));
  else
    faults.push_back(input_fault("int_type", loc, "Input should be a valid integer", value));
}


}  // namespace

bool is_json_media_type(std::string_view content_type) {
  std::string type = ascii_lower(content_type.substr(0, content_type.find(';')));
  type.erase(0, type.find_first_not_of(" \t"));
  type.erase(type.find_last_not_of(" \t") + 1);
  return type == "application/json";
}

Json input_fault(std::string_view type, Location loc, std::string_view msg, Json input) {
  return Json::object({{"type", Json(type)},
                       {"loc", Json::array(std::move(loc))},
                       {"msg", Json(msg)},
                       {"input", std::move(input)}});
}

void reject_if_any(Faults& faults) {
  if (!faults.empty()) throw InputRejected(std::move(faults));
}

void bind_field(const Json& value, std::int64_t& out, const Location& loc, Faults& faults) {
  bool fractional = false;
  if (auto v = integral_value(value, fractional))
    out = *v;
  else
    add_integer_fault(fractional, loc, value, faults);
}

void bind_field(const Json& value, IntegerText& out, const Location& loc, Faults& faults) {
  bool fractional = false;
  if (!integral_value(value, fractional)) {
    add_integer_fault(fractional, loc, value, faults);
  } else if (value.kind() == Json::Kind::big_integer) {
    out.digits = value.as_string();
  } else if (value.kind() == Json::Kind::number) {
    // A whole double written out exactly (1e30 is 1000000000000000019884624838656).
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", value.as_number());
    out.digits = std::string(buf) == "-0" ? "0" : buf;
  } else {
    out.digits = std::to_string(value.as_int());
  }
}

void bind_field(const Json& value, bool& out, const Location& loc, Faults& faults) {
  if (value.is_bool())
    out = value.as_bool();
  else
    faults.push_back(input_fault("bool_type", loc, "Input should be a valid boolean", value));
}

void bind_field(const Json& value, double& out, const Location& loc, Faults& faults) {
  // Big integers are far beyond any number of seconds a field of this kind holds.
  if (value.kind() == Json::Kind::number)
    out = value.as_number();
  else if (value.kind() == Json::Kind::integer)
    out = static_cast<double>(value.as_int());
  else
    faults.push_back(input_fault("float_type", loc, "Input should be a valid number", value));
}

void bind_field(const Json& value, std::string& out, const Location& loc, Faults& faults) {
  if (value.is_string())
    out = value.as_string();
  else
    faults.push_back(input_fault("string_type", loc, "Input should be a valid string", value));
}

void bind_field(const Json& value, IdList& out, const Location& loc, Faults& faults) {
  if (!value.is_array()) {
    faults.push_back(input_fault("list_type", loc, "Input should be a valid list", value));
    return;
  }
  IdList ids;
  ids.reserve(value.items().size());
  bool all_fit = true;
  for (std::size_t i = 0; i < value.items().size(); ++i) {
    const Json& item = value.items()[i];
    bool fractional = false;
    auto id = integral_value(item, fractional);
    if (!id) {
      add_integer_fault(fractional, at(loc, i), item, faults);
      all_fit = false;
    } else if (fits_64_bits(item)) {
      ids.push_back(*id);
    }  // an id beyond 64 bits names no record: dropped
  }
  if (all_fit) out = std::move(ids);
}

void bind_field(const Json& value, JsonObject& out, const Location& loc, Faults& faults) {
  if (value.is_object())
    out.value = value;
  else
    faults.push_back(input_fault("dict_type", loc, "Input should be a valid dictionary", value));
}

bool read_json_body(const Request& request, Json& out, Faults& faults) {
  if (request.body.empty()) {
    faults.push_back(input_fault("missing", {Json("body")}, "Field required", Json()));
    return false;
  }
  if (!is_json_media_type(request.content_type)) {
    // Not sent as JSON (or with no type at all): the body is text, and text is no object.
    faults.push_back(input_fault("model_attributes_type", {Json("body")},
                                 "Input should be a valid dictionary or object to extract fields from", Json()));
    return false;
  }
  try {
    out = parse_json(request.body);
  } catch (const JsonParseError& e) {
    // The parser's text may quote the offending bytes, which need not be UTF-8.
    std::string reason = e.what();
    if (!is_valid_utf8(reason)) reason = "malformed JSON text";
    Json fault = input_fault("json_invalid", {Json("body")}, "JSON decode error", Json::object());
    fault.set("ctx", Json::object({{"error", Json(std::move(reason))}}));
    faults.push_back(std::move(fault));
    return false;
  }
  return true;
}

}  // namespace kestrava
