// Trimming, integer parsing and the Unicode digit table.
#include "common/text_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.h"

namespace kestrava {
namespace {

// Checks the text rules shared by trimming and integer parsing, with this helper turning code
// points into UTF-8 input. Two tests walk the whole range below 0x110000 and count matches, so a
// stray extra space or digit is noticed as well as a lost one. The parsing tests separate three
// outcomes: a value, a refusal, and a value held at a 64-bit limit.
std::string utf8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

const char32_t kSpaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,
                            0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002,
                            0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                            0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

TEST(Trim, RemovesEachOfTheTwentyNineSpacesAtBothEnds) {
  for (char32_t c : kSpaces) {
    const std::string sp = utf8(c);
    // Two spaces in front show that trimming repeats, and the inner one must stay.
    EXPECT_EQ(trim(sp + sp + "a " + sp + "b" + sp), "a " + sp + "b") << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_EQ(trim(sp), "") << std::hex << static_cast<std::uint32_t>(c);
  }
  int count = 0;
  for (char32_t c = 0; c < 0x110000; ++c) count += is_unicode_space(c);
  EXPECT_EQ(count, 29);
}

TEST(Trim, KeepsWhatIsNotWhiteSpace) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero width space
      {"\uFEFFx\uFEFF", "\uFEFFx\uFEFF"},  // byte order mark
      {"\u3000日本\u3000", "日本"},
      {" \xFF ", "\xFF"},                  // an invalid byte is kept, never taken for space
      {"\xC2 x", "\xC2 x"},                // a broken sequence does not swallow the space
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

// Outer white space is trimmed, one sign is allowed, and single underscores may stand between
// digits. Each digit counts by its decimal value whatever its script, so 1, full-width 2,
// underscore and Arabic-Indic 3 give 123.
TEST(ParseInt, AcceptsIntegerText) {
  struct Case {
    std::string in;
    std::int64_t value;
  } cases[] = {
      {"42", 42},
      {" 42 ", 42},
      {"\u3000\t42\r\n", 42},
      {"+7", 7},
      {"-0", 0},
      {"-5", -5},
      {"007", 7},
      {"1_000", 1000},
      {"1_2_3", 123},
      {"\uFF11\uFF12", 12},                        // full-width
      {"\u0661\u0660", 10},                        // Arabic-Indic
      {"-\u0969\u096F", -39},                      // Devanagari
      {"\U0001D7CE\U0001D7D9", 1},                 // mathematical bold 0 and 1
      {"1\uFF12_\u0663", 123},                     // scripts mixed, underscore between
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) {
    const ParsedInt p = parse_int(c.in);
    EXPECT_EQ(p.status, IntParseStatus::ok) << c.in;
    EXPECT_EQ(p.value, c.value) << c.in;
  }
}

// Superscript two and the Roman numeral eight are numeric characters but not decimal digits, so
// they are refused. The last case overflows before it reaches the x and must still be invalid, so
// the scan has to go on to the end after saturating.
TEST(ParseInt, RefusesOtherText) {
  const std::string cases[] = {"", " ", "\u3000", "+", "-", "1__0", "_1", "1_", "+_1", "- 1", "+-1",
                               "1.0", "1e3", "abc", "0x10", "1 2", "12a", "\u00B2", "\u2167",
                               "\u200B1", "1\xFF", "99999999999999999999x"};
  for (const std::string& c : cases) EXPECT_EQ(parse_int(c).status, IntParseStatus::invalid) << c;
}

// Out of range still carries a usable value, the limit on the side of the sign. The negative limit
// is one further from zero: 9223372036854775808 is too large, yet the same digits after a minus
// sign fit.
TEST(ParseInt, SaturatesBeyondSixtyFourBits) {
  struct Case {
    std::string in;
    std::int64_t value;
  } cases[] = {
      {"9223372036854775808", INT64_MAX},
      {"-9223372036854775809", INT64_MIN},
      {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", INT64_MIN},
      {" +" + std::string(5000, '9') + " ", INT64_MAX},
      {"18446744073709551616", INT64_MAX},  // 2^64: wraps to 0 in a careless accumulator
  };
  for (const Case& c : cases) {
    const ParsedInt p = parse_int(c.in);
    // Only the first 30 characters are shown, since one case holds 5000 digits.
    EXPECT_EQ(p.status, IntParseStatus::out_of_range) << c.in.substr(0, 30);
    EXPECT_EQ(p.value, c.value) << c.in.substr(0, 30);
  }
}

TEST(UnicodeDigits, ExactlySixHundredSixtyCodePointsAreDigits) {
  int count = 0;
  for (char32_t c = 0; c < 0x110000; ++c) count += unicode_digit_value(c) >= 0;
  // The digits come in runs of ten, so 660 means 66 complete runs.
  EXPECT_EQ(count, 660);
  EXPECT_EQ(unicode_digit_value(U'7'), 7);
  EXPECT_EQ(unicode_digit_value(0xFF19), 9);
  EXPECT_EQ(unicode_digit_value(0x1FBF9), 9);  // the last run of Unicode 14
  EXPECT_EQ(unicode_digit_value(0x1FBFA), -1);
  EXPECT_EQ(unicode_digit_value(0x0965), -1);  // just before the Devanagari digits
}

TEST(ClampInt, KeepsValuesInRange) {
  EXPECT_EQ(clamp_int(9, 0, 5), 5);
  EXPECT_EQ(clamp_int(-2, 0, 5), 0);
  EXPECT_EQ(clamp_int(3, 0, 5), 3);
  // The smallest integer would overflow if the clamp worked by subtracting.
  EXPECT_EQ(clamp_int(INT64_MIN, 0, 5), 0);
}

}  // namespace
}  // namespace kestrava
