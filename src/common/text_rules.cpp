// Unicode trimming and integer parsing: the text rules every part of Kestrava shares.
#include "common/text_rules.h"

#include <algorithm>
#include <limits>

#include "common/utf8.h"

namespace kestrava {

bool is_unicode_space(char32_t c) {
  if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  switch (c) {
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// The byte range [begin, end) of `text` left when white space is taken off both ends.
std::pair<std::size_t, std::size_t> trimmed_range(std::string_view text) {
  std::size_t pos = 0;
  std::size_t begin = text.size();
  std::size_t end = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    if (!is_unicode_space(c)) {
      if (begin == text.size()) begin = start;
      end = pos;
    }
  }
  if (begin == text.size()) return {0, 0};
  return {begin, end};
}

}  // namespace

std::string trim(std::string_view text) { return std::string(trim_view(text)); }

std::string_view trim_view(std::string_view text) {
  const auto [begin, end] = trimmed_range(text);
  return text.substr(begin, end - begin);
}

ParsedInt parse_int(std::string_view text) {
  const auto [begin, end] = trimmed_range(text);
  std::string_view body = text.substr(begin, end - begin);
  std::size_t pos = 0;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    pos = 1;
  }
  // The magnitude is gathered as an unsigned value; past the largest magnitude an int64 can
  // take (2^63 for a negative number) the text is still checked to the end, then saturated.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::uint64_t{INT64_MAX};
  std::uint64_t magnitude = 0;
  bool overflow = false;
  bool any_digit = false;
  bool after_underscore = false;
  while (pos < body.size()) {
    if (body[pos] == '_') {
      if (!any_digit || after_underscore) return {};
      after_underscore = true;
      ++pos;
      continue;
    }
    const int d = unicode_digit_value(next_code_point(body, pos));
    if (d < 0) return {};
    any_digit = true;
    after_underscore = false;
    if (!overflow) {
      if (magnitude > (limit - static_cast<std::uint64_t>(d)) / 10) {
        overflow = true;
      } else {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(d);
      }
    }
  }
  if (!any_digit || after_underscore) return {};
  if (overflow) {
    return {IntParseStatus::out_of_range, negative ? INT64_MIN : INT64_MAX};
  }
  if (negative) {
    // -2^63 has no positive counterpart, so it is formed from the unsigned magnitude directly.
    return {IntParseStatus::ok, static_cast<std::int64_t>(0 - magnitude)};
  }
  return {IntParseStatus::ok, static_cast<std::int64_t>(magnitude)};
}

std::int64_t clamp_int(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return std::max(lo, std::min(v, hi));
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace kestrava
