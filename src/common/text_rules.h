// The text rules every part shares: Unicode trimming and integer parsing from text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrava {

// True for exactly the 29 white-space code points: U+0009-000D, U+001C-001F, U+0020, U+0085,
// U+00A0, U+1680, U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_space(char32_t c);

// Removes every Unicode white-space character at both ends of UTF-8 text. Bytes that are
// not valid UTF-8 are kept as they are (they are never white space).
std::string trim(std::string_view text);
// The same trimmed text as a view into `text`, for readers that must not copy each field.
std::string_view trim_view(std::string_view text);

enum class IntParseStatus { ok, invalid, out_of_range };
struct ParsedInt {
  IntParseStatus status = IntParseStatus::invalid;
  // The value when ok; when out_of_range, INT64_MIN or INT64_MAX by the sign (so a clamp
  // to a small range still gives the right bound).
  std::int64_t value = 0;
  bool ok() const { return status == IntParseStatus::ok; }
};

// Integer text: white space around, an optional "+" or "-", then one or more decimal
// digits of any script (Unicode category Nd, Unicode 14), single underscores allowed
// between two digits. Anything else, empty text included, is invalid.
ParsedInt parse_int(std::string_view text);

// The value of a Unicode decimal digit (0-9), or -1 when `c` is not one.
int unicode_digit_value(char32_t c);

std::int64_t clamp_int(std::int64_t v, std::int64_t lo, std::int64_t hi);

// ASCII letters in lower case, every other byte unchanged (header names, media types,
// file-name extensions: texts compared without regard to ASCII case).
std::string ascii_lower(std::string_view text);

}  // namespace kestrava
