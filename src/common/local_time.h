// Local wall-clock date and time without zone, to the microsecond: how Kestrava stores,
// shows and compares every time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrava {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int microsecond = 0;
  auto operator<=>(const LocalDateTime&) const = default;
};

// A point of the system clock (seconds and nanoseconds since the epoch) in local time,
// truncated to the microsecond. nullopt when the system cannot convert it.
std::optional<LocalDateTime> to_local(std::int64_t epoch_seconds, std::int64_t nanoseconds);

// "YYYY-MM-DD HH:MM:SS.ffffff" — the database's DATETIME form (always six digits).
std::string format_db_time(const LocalDateTime& t);
// Accepts the database form; also without fraction, or with "T" between date and time.
std::optional<LocalDateTime> parse_db_time(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS.ffffff", or "YYYY-MM-DDTHH:MM:SS" when the fraction is zero.
std::string format_iso_time(const LocalDateTime& t);
// format_iso_time() appended to `out`, with no allocation of its own (for long replies).
void append_iso_time(std::string& out, const LocalDateTime& t);
// "HH:MM:SS" — the time of day of a log line.
std::string format_time_of_day(const LocalDateTime& t);
// "YYYYMMDD_HHMMSS" — the stamp in download names.
std::string format_stamp(const LocalDateTime& t);

}  // namespace kestrava
