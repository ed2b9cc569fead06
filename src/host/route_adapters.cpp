// The input readers of the route adapters: path integers, query booleans, uploads.
#include "host/route.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "common/text_rules.h"

namespace kestrava {
namespace {

// Reads typed inputs out of the text in a Request. A reader that cannot use its input adds a fault
// and returns a placeholder instead of throwing, so one request can report several faults at once.
// The caller must therefore run reject_if_any before it uses a value, as the adapters do; the
// placeholder alone does not show that anything went wrong.
std::optional<std::int64_t> parse_decimal(std::string_view text) {
  // from_chars takes a leading '-' but no '+', so the plus is removed here. The digit test then
  // keeps "+-5" from being read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses "12x", which from_chars would read as 12; ec covers the empty text and
  // numbers beyond 64 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::int64_t bind_path_int(const Request& request, const std::string& name, Faults& faults) {
  const Location loc = {Json("path"), Json(name)};
  auto it = request.path_params.find(name);
  if (it == request.path_params.end()) {
    faults.push_back(input_fault("missing", loc, "Field required", Json()));
    return 0;
  }
  if (auto value = parse_decimal(it->second)) return *value;
  faults.push_back(input_fault("int_parsing", loc, "Input should be a valid integer, unable to parse string as an integer",
                               Json(it->second)));
  return 0;
}

std::optional<bool> parse_flag(std::string_view text) {
  static constexpr std::array<std::string_view, 6> yes = {"true", "1", "yes", "on", "t", "y"};
  static constexpr std::array<std::string_view, 6> no = {"false", "0", "no", "off", "f", "n"};
  // Blanks are not trimmed, so " true" is not a boolean.
  const std::string word = ascii_lower(text);
  if (std::find(yes.begin(), yes.end(), word) != yes.end()) return true;
  if (std::find(no.begin(), no.end(), word) != no.end()) return false;
  return std::nullopt;
}

bool bind_query_flag(const Request& request, const std::string& name, bool default_value, Faults& faults) {
  auto text = request.query_value(name);
  // The default stands for an absent parameter only: "?name=" is present with an empty text and
  // adds a fault.
  if (!text) return default_value;
  if (auto flag = parse_flag(*text)) return *flag;
  faults.push_back(input_fault("bool_parsing", {Json("query"), Json(name)},
                               "Input should be a valid boolean, unable to interpret input", Json(*text)));
  return default_value;
}

std::int64_t bind_query_int(const Request& request, const std::string& name, std::int64_t default_value,
                            std::int64_t lo, std::int64_t hi, Faults& faults) {
  auto text = request.query_value(name);
  if (!text) return default_value;
  const Location loc = {Json("query"), Json(name)};
  auto value = parse_decimal(*text);
  if (!value) {
    faults.push_back(input_fault("int_parsing", loc, "Input should be a valid integer, unable to parse string as an integer",
                                 Json(*text)));
    return default_value;
  }
  // Both bounds are inclusive: with 1..100, 1 and 100 pass, 0 fails here and 101 fails below. The
  // default itself is not checked against them.
  if (*value < lo) {
    faults.push_back(input_fault("greater_than_equal", loc,
                                 "Input should be greater than or equal to " + std::to_string(lo), Json(*text)));
    return default_value;
  }
  if (*value > hi) {
    faults.push_back(input_fault("less_than_equal", loc,
                                 "Input should be less than or equal to " + std::to_string(hi), Json(*text)));
    return default_value;
  }
  return *value;
}

std::optional<std::int64_t> bind_query_cursor(const Request& request, const std::string& name, Faults& faults) {
  auto text = request.query_value(name);
  if (!text) return 0;
  // Here nullopt is a valid answer and not a failure, so bad input has to return 0 with a fault.
  // The word must match exactly; "Latest" is refused.
  if (*text == "latest") return std::nullopt;
  auto value = parse_decimal(*text);
  // "-1" parses as an integer but fails the sign test, and so gets the same fault as "abc".
  if (value && *value >= 0) return *value;
  faults.push_back(input_fault("cursor_parsing", {Json("query"), Json(name)},
                               "Input should be a non-negative integer or 'latest'", Json(*text)));
  return 0;
}

StreamRequest bind_stream_request(const Request& request, Faults& faults) {
  StreamRequest out;
  if (auto remux = request.query_value("remux")) {
    if (*remux == "mp4") {
      out.remux = true;
    } else {
      faults.push_back(input_fault("literal_error", {Json("query"), Json("remux")}, "Input should be 'mp4'", Json(*remux)));
    }
  }
  if (auto start = request.query_value("start")) {
    // Digits and an optional fraction only: no sign, exponent, "inf" or "nan".
    const bool plain = !start->empty() && start->find_first_not_of("0123456789.") == std::string::npos;
    double value = 0;
    const auto [end, ec] = std::from_chars(start->data(), start->data() + start->size(), value);
    if (plain && ec == std::errc() && end == start->data() + start->size() && std::isfinite(value)) {
      out.start = value;
    } else {
      faults.push_back(input_fault("float_parsing", {Json("query"), Json("start")},
                                   "Input should be a number of seconds, 0 or more", Json(*start)));
    }
  }
  return out;
}

Upload bind_upload(const Request& request, const std::string& field, Faults& faults) {
  // If several parts share the name, the first one is taken, unlike a repeated query parameter,
  // which counts by its last value.
  const UploadPart* part = request.upload(field);
  if (part == nullptr) {
    faults.push_back(input_fault("missing", {Json("body"), Json(field)}, "Field required", Json()));
    return {};
  }
  return Upload{part->filename, part->content};
}

}  // namespace kestrava
