// Local date-time: its text forms, reading the database form, the clock.
#include "common/clock.h"
#include "common/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace kestrava {
namespace {

// Checks the date-time text forms, the reader of the database form, the conversion from seconds
// and nanoseconds to local time, and the two clocks. Expected texts are written out in full, so
// zero padding and separators are pinned character by character. The database form writes six
// fraction digits even for zero microseconds, while the ISO form drops a zero fraction. The zone
// test changes TZ for the whole process and puts it back at its end.
TEST(LocalTime, TextForms) {
  const LocalDateTime t{2024, 3, 7, 9, 5, 4, 500000};
  const LocalDateTime whole{2024, 12, 31, 23, 59, 59, 0};
  const LocalDateTime tiny{1, 1, 1, 0, 0, 0, 1};
  EXPECT_EQ(format_db_time(t), "2024-03-07 09:05:04.500000");
  EXPECT_EQ(format_db_time(whole), "2024-12-31 23:59:59.000000");
  EXPECT_EQ(format_iso_time(t), "2024-03-07T09:05:04.500000");
  EXPECT_EQ(format_iso_time(whole), "2024-12-31T23:59:59");
  EXPECT_EQ(format_iso_time(tiny), "0001-01-01T00:00:00.000001");
  EXPECT_EQ(format_time_of_day(t), "09:05:04");
  EXPECT_EQ(format_stamp(t), "20240307_090504");
  std::string out = "[";
  append_iso_time(out, whole);
  EXPECT_EQ(out, "[2024-12-31T23:59:59");
}

TEST(LocalTime, ReadsTheDatabaseForm) {
  struct Case {
    const char* text;
    LocalDateTime t;
  } ok[] = {
      {"2024-03-07 09:05:04.500000", {2024, 3, 7, 9, 5, 4, 500000}},
      {"2024-03-07 09:05:04", {2024, 3, 7, 9, 5, 4, 0}},
      {"2024-03-07T09:05:04.000001", {2024, 3, 7, 9, 5, 4, 1}},
      {"2024-03-07 09:05:04.5", {2024, 3, 7, 9, 5, 4, 500000}},
      {"2024-02-29 23:59:59.123", {2024, 2, 29, 23, 59, 59, 123000}},
  };
  for (const Case& c : ok) EXPECT_EQ(parse_db_time(c.text), c.t) << c.text;
  // A fraction needs one to six digits and nothing may follow it, not even a space or a zone
  // letter. Ranges follow the calendar: 29 February is read for 2024 but refused for 2023.
  const char* bad[] = {"",
                       "2024-03-07",
                       "2024-03-07 09:05",
                       "2024-03-07 09:05:04.",
                       "2024-03-07 09:05:04.1234567",
                       "2024-03-07 09:05:04Z",
                       "2024-03-07 09:05:04.5 ",
                       "2024/03/07 09:05:04",
                       "24-03-07 09:05:04",
                       "2024-13-01 00:00:00",
                       "2023-02-29 00:00:00",
                       "2024-03-07 24:00:00",
                       "2024-03-07 09:60:00",
                       "2024-03-07x09:05:04"};
  for (const char* c : bad) EXPECT_EQ(parse_db_time(c), std::nullopt) << c;
}

TEST(LocalTime, ConvertsClockPointsInTheLocalZone) {
  const char* old_tz = std::getenv("TZ");
  // The text is copied because setenv may invalidate what getenv returned. From here on old_tz
  // only tells whether TZ was set.
  const std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(to_local(0, 0), (LocalDateTime{1970, 1, 1, 0, 0, 0, 0}));
  // Nanoseconds are cut to microseconds, not rounded: 123456789 gives 123456.
  EXPECT_EQ(to_local(1709802304, 123456789), (LocalDateTime{2024, 3, 7, 9, 5, 4, 123456}));
  // A negative nanosecond count borrows a second, so -1 becomes 999999 microseconds of the second
  // before the epoch.
  EXPECT_EQ(to_local(0, -1), (LocalDateTime{1969, 12, 31, 23, 59, 59, 999999}));
  EXPECT_EQ(to_local(INT64_MAX, 0), std::nullopt);
  // POSIX zone strings count westward, so JST-9 lies nine hours ahead of UTC.
  setenv("TZ", "JST-9", 1);
  tzset();
  EXPECT_EQ(to_local(0, 0), (LocalDateTime{1970, 1, 1, 9, 0, 0, 0}));
  if (old_tz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(Clock, AFixedClockStandsUntilSetAndTheSystemClockRuns) {
  const LocalDateTime fixed{2001, 2, 3, 4, 5, 6, 7};
  FixedClock clock(fixed);
  EXPECT_EQ(clock.now(), fixed);
  const LocalDateTime later{2001, 2, 3, 4, 5, 7, 0};
  clock.set(later);
  EXPECT_EQ(clock.now(), later);
  EXPECT_GT(system_clock().now().year, 2020);
}

}  // namespace
}  // namespace kestrava
