// Strict UTF-8 decoding.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrava {
namespace {

TEST(Utf8, DecodesValidSequencesAndRefusesBrokenOnes) {
  struct Case {
    std::string in;
    char32_t first;
    std::size_t advance;
  } cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE3\x80\x80", 0x3000, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC0\xAF", invalid_code_point, 1},          // overlong
      {"\xE0\x80\xAF", invalid_code_point, 1},      // overlong
      {"\xED\xA0\x80", invalid_code_point, 1},      // surrogate
      {"\xF4\x90\x80\x80", invalid_code_point, 1},  // above U+10FFFF
      {"\xE3\x80", invalid_code_point, 1},          // cut short
      {"\x80", invalid_code_point, 1},              // continuation alone
      {"\xE3" "a" "\x80", invalid_code_point, 1},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(next_code_point(c.in, pos), c.first) << c.in;
    EXPECT_EQ(pos, c.advance) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.first != invalid_code_point) << c.in;
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  for (char32_t c : {U'\0', U'a', char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFF}, char32_t{0x10000},
                     char32_t{0x10FFFF}}) {
    std::string s;
    append_utf8(s, c);
    std::size_t pos = 0;
    EXPECT_EQ(next_code_point(s, pos), c);
    EXPECT_EQ(pos, s.size());
  }
  std::string s;
  append_utf8(s, 0xD800);
  append_utf8(s, 0x110000);
  EXPECT_EQ(s, "\uFFFD\uFFFD");
}

// Text made from names the file system gave: one U+FFFD per byte that starts no valid
// sequence, as the JSON writer shows them; valid text unchanged.
TEST(Utf8, MendsEachStrayByteIntoAReplacementCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"夏.mp4", "夏.mp4"},
      {"a\xFF.mp4", "a\uFFFD.mp4"},
      {"\xE9t\xE9", "\uFFFDt\uFFFD"},
      {"\xE5\xA4", "\uFFFD\uFFFD"},            // a sequence cut short
      {"\xC0\xAF", "\uFFFD\uFFFD"},            // an overlong "/"
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(valid_utf8_text(in), out);
    EXPECT_TRUE(is_valid_utf8(valid_utf8_text(in)));
  }
}

}  // namespace
}  // namespace kestrava
