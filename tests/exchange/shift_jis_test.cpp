// Shift_JIS decoding against the C library's iconv as the oracle, plus the characters where
// JIS X 0208 and code page 932 part ways.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "exchange/shift_jis.h"

#if __has_include(<iconv.h>) && defined(__GLIBC__)
#include <iconv.h>
// Tests the Shift_JIS decoder in two ways: against fixed tables that run everywhere, and against
// iconv where glibc provides it. Decoding gives UTF-8 text, or no value for the whole input if any
// part is undecodable. The iconv test tries all single bytes and every pair in the lead and trail
// ranges, and expects both sides to accept and refuse the same ones.
#define KESTRAVA_HAVE_ICONV 1
#endif

namespace kestrava {
namespace {

// Encodes with at most three bytes, so it holds only below U+10000, which covers the characters
// expected here. U+301C becomes E3 80 9C.
std::string utf8_of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Where the two tables differ, the standard one must win: 0x8160 is the wave dash U+301C, which
// code page 932 maps to U+FF5E.
TEST(ShiftJis, StandardTableWhereCodePage932Differs) {
  struct Case {
    unsigned code;
    char32_t expected;  // 0: not decodable
  } cases[] = {
      {0x8160, 0x301C}, {0x8161, 0x2016}, {0x817C, 0x2212}, {0x8191, 0x00A2},
      {0x8192, 0x00A3}, {0x81CA, 0x00AC}, {0x8140, 0x3000}, {0x889F, 0x4E9C},
      {0xEAA4, 0x7199},                    // the last JIS X 0208 kanji
      {0x8740, 0}, {0x879C, 0},            // NEC special characters (circled 1, a symbol)
      {0xED40, 0}, {0xEEFC, 0},            // NEC-selected IBM extensions
      {0xFA40, 0}, {0xFC4B, 0},            // IBM extensions
      {0xF040, 0}, {0xF9FC, 0},            // user-defined area
      {0xEAA5, 0}, {0x85A0, 0}, {0x817F, 0}, {0x8130, 0}, {0x81FD, 0},
  };
  for (const auto& c : cases) {
    const std::string bytes{static_cast<char>(c.code >> 8), static_cast<char>(c.code & 0xFF)};
    const auto decoded = decode_shift_jis(bytes);
    if (c.expected == 0) {
      EXPECT_FALSE(decoded) << std::hex << c.code;
    } else {
      EXPECT_EQ(decoded, utf8_of(c.expected)) << std::hex << c.code;
    }
  }
}

TEST(ShiftJis, SingleBytesAndSequences) {
  // The length is given because the text ends in a zero byte, which would otherwise be cut off.
  EXPECT_EQ(decode_shift_jis(std::string("a\\~\x7F\0", 5)), std::string("a\\~\x7F\0", 5));
  // Half-width katakana bytes lie at a fixed distance from Unicode: 0xA1 plus 0xFEC0 is U+FF61.
  EXPECT_EQ(decode_shift_jis("\xA1\xB1\xDF"), "\xEF\xBD\xA1\xEF\xBD\xB1\xEF\xBE\x9F");  // U+FF61 U+FF71 U+FF9F
  EXPECT_EQ(decode_shift_jis("ID,Tags\r\n1,\x93\xFA\x96\x7B\x82\xA0\r\n"), "ID,Tags\r\n1,日本あ\r\n");
  EXPECT_EQ(decode_shift_jis(""), "");
  // The last two are a lead byte with nothing after it and one followed by a line feed, which is
  // no trail byte.
  for (const char* bad : {"\x80", "\xA0", "\xFD", "\xFE", "\xFF", "ok\x88", "\x88\x0A"}) {
    EXPECT_FALSE(decode_shift_jis(bad)) << bad;
  }
}

#ifdef KESTRAVA_HAVE_ICONV
// What the C library's SHIFT_JIS converter makes of `bytes` (one character), nullopt when
// it refuses them. It differs from our decoding only at 0x5C and 0x7E.
std::optional<char32_t> iconv_decode(iconv_t cd, const std::string& bytes) {
  // Resets the converter, which is shared by all calls, so that an earlier refusal leaves no state
  // behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in = bytes;
  char32_t out[4] = {};
  char* in_p = in.data();
  char* out_p = reinterpret_cast<char*>(out);
  std::size_t in_left = in.size(), out_left = sizeof out;
  if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
  // Accepts only a full conversion into exactly one character.
  if (in_left != 0 || sizeof out - out_left != sizeof(char32_t)) return std::nullopt;
  return out[0];
}

TEST(ShiftJis, AgreesWithIconvOnEverySequence) {
  // The byte order is named so that the output can be read directly as char32_t, with no byte
  // order mark in front.
  iconv_t cd = iconv_open(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-32LE" : "UTF-32BE", "SHIFT_JIS");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int decodable = 0;
  for (unsigned b = 0; b < 0x100; ++b) {
    const std::string one(1, static_cast<char>(b));
    std::optional<char32_t> expected = iconv_decode(cd, one);
    // JIS X 0201 has a yen sign at 0x5C and an overline at 0x7E, while this decoder keeps the
    // ASCII characters.
    if (b == 0x5C) expected = U'\\';
    if (b == 0x7E) expected = U'~';
    const auto got = decode_shift_jis(one);
    if (!expected) {
      EXPECT_FALSE(got) << std::hex << b;
    } else {
      EXPECT_EQ(got, utf8_of(*expected)) << std::hex << b;
    }
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    // Bytes 0xA0 to 0xDF never lead a pair. That leaves 60 lead bytes with 189 trails each, 11340
    // pairs.
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::optional<char32_t> expected = iconv_decode(cd, pair);
      const auto got = decode_shift_jis(pair);
      if (!expected) {
        EXPECT_FALSE(got) << std::hex << lead << trail;
      } else {
        ++decodable;
        EXPECT_EQ(got, utf8_of(*expected)) << std::hex << lead << trail;
      }
    }
  }
  iconv_close(cd);
  // Pins the number of accepted pairs, since two sides that refused everything would also agree.
  EXPECT_EQ(decodable, 6879);  // the JIS X 0208 repertoire
}
#endif

}  // namespace
}  // namespace kestrava
