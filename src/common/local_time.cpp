// Local wall-clock time: conversion from the system clock, and the text forms of a time.
#include "common/local_time.h"

#include <ctime>

namespace kestrava {
namespace {

// Writes `value` as exactly `width` decimal digits at `p`; returns the end.
char* put_digits(char* p, int value, int width) {
  // Filled from the right because value % 10 yields the lowest digit first: 7 at width 2 becomes
  // "07". Digits beyond `width` are dropped from the high end, and a negative value would give
  // characters below '0', so callers pass values that fit.
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return p + width;
}

// "YYYY-MM-DD?HH:MM:SS" with `sep` between date and time; 19 characters.
char* put_date_time(char* p, const LocalDateTime& t, char sep) {
  p = put_digits(p, t.year, 4);
  *p++ = '-';
  p = put_digits(p, t.month, 2);
  *p++ = '-';
  p = put_digits(p, t.day, 2);
  *p++ = sep;
  p = put_digits(p, t.hour, 2);
  *p++ = ':';
  p = put_digits(p, t.minute, 2);
  *p++ = ':';
  return put_digits(p, t.second, 2);
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must already be 1 to 12, since it indexes the table directly. February of a leap year is the
// one case the table does not answer: 2000 gives 29, 1900 gives 28.
int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `width` ASCII digits of `s` at `pos`.
bool read_digits(std::string_view s, std::size_t pos, std::size_t width, int& value) {
  if (pos + width > s.size()) return false;
  // `value` is overwritten even when a later character is refused, so a false result leaves a
  // partial number in it.
  value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<LocalDateTime> to_local(std::int64_t epoch_seconds, std::int64_t nanoseconds) {
  // Times before the epoch come with negative nanoseconds; bring them into [0, 1e9).
  epoch_seconds += nanoseconds / 1'000'000'000;
  // The remainder keeps the sign of the dividend, hence the borrow below: -1 s with -500,000,000
  // ns becomes -2 s with 500,000,000 ns, the same instant.
  nanoseconds %= 1'000'000'000;
  if (nanoseconds < 0) {
    nanoseconds += 1'000'000'000;
    epoch_seconds -= 1;
  }
  const std::time_t t = static_cast<std::time_t>(epoch_seconds);
  // Where time_t is narrower than 64 bits the cast can change the value; comparing it back catches
  // that before a wrong date is produced.
  if (static_cast<std::int64_t>(t) != epoch_seconds) return std::nullopt;
  std::tm tm{};
#ifdef _WIN32
  // This variant takes the result first and returns an error code, while localtime_r takes the
  // time first and returns a null pointer on failure.
  if (localtime_s(&tm, &t) != 0) return std::nullopt;
#else
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
#endif
  LocalDateTime out;
  out.year = tm.tm_year + 1900;
  // Every text form has a four-digit year.
  if (out.year < 1 || out.year > 9999) return std::nullopt;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second shows as :59
  // Nanoseconds lie in [0, 1e9) here, so this is 0 to 999999 and always fits six digits.
  out.microsecond = static_cast<int>(nanoseconds / 1000);
  return out;
}

std::string format_db_time(const LocalDateTime& t) {
  // Exactly filled: 19 characters, the dot and six digits. There is no terminator, so the string
  // is built from the pointer range.
  char buf[26];
  char* p = put_date_time(buf, t, ' ');
  *p++ = '.';
  p = put_digits(p, t.microsecond, 6);
  return std::string(buf, p);
}

std::optional<LocalDateTime> parse_db_time(std::string_view s) {
  LocalDateTime t;
  // 19 is the length without a fraction; this test also makes the fixed separator positions below
  // valid to index.
  if (s.size() < 19) return std::nullopt;
  if (!read_digits(s, 0, 4, t.year) || s[4] != '-' || !read_digits(s, 5, 2, t.month) || s[7] != '-' ||
      !read_digits(s, 8, 2, t.day) || (s[10] != ' ' && s[10] != 'T') || !read_digits(s, 11, 2, t.hour) ||
      s[13] != ':' || !read_digits(s, 14, 2, t.minute) || s[16] != ':' || !read_digits(s, 17, 2, t.second)) {
    return std::nullopt;
  }
  if (s.size() > 19) {
    // Digits after the dot at index 19. A text ending in the bare dot has size 20, hence width 0,
    // and is refused.
    const std::size_t width = s.size() - 20;
    if (s[19] != '.' || width < 1 || width > 6 || !read_digits(s, 20, width, t.microsecond)) {
      return std::nullopt;
    }
    // Scales a short fraction to microseconds: ".25" reads as 25 with width 2, and four
    // multiplications give 250000.
    for (std::size_t i = width; i < 6; ++i) t.microsecond *= 10;
  }
  // The month is tested before days_in_month() uses it as an index. The hour, minute and second
  // need only an upper bound, as read_digits() accepts no sign.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

void append_iso_time(std::string& out, const LocalDateTime& t) {
  char buf[26];
  char* p = put_date_time(buf, t, 'T');
  if (t.microsecond != 0) {
    *p++ = '.';
    p = put_digits(p, t.microsecond, 6);
  }
  out.append(buf, p);
}

std::string format_iso_time(const LocalDateTime& t) {
  std::string out;
  append_iso_time(out, t);
  return out;
}

std::string format_time_of_day(const LocalDateTime& t) {
  char buf[8];
  char* p = put_digits(buf, t.hour, 2);
  *p++ = ':';
  p = put_digits(p, t.minute, 2);
  *p++ = ':';
  p = put_digits(p, t.second, 2);
  return std::string(buf, p);
}

std::string format_stamp(const LocalDateTime& t) {
  // Eight date digits, the underscore and six time digits fill it exactly.
  char buf[15];
  char* p = put_digits(buf, t.year, 4);
  p = put_digits(p, t.month, 2);
  p = put_digits(p, t.day, 2);
  *p++ = '_';
  p = put_digits(p, t.hour, 2);
  p = put_digits(p, t.minute, 2);
  p = put_digits(p, t.second, 2);
  return std::string(buf, p);
}

}  // namespace kestrava
