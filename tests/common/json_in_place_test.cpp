// The in-place JSON cursor against the full reader: it takes a value only where parse_json
// takes it, hands out plain strings as views of the text itself, and decodes escaped ones.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "common/json.h"
#include "common/json_in_place.h"

namespace kestrava {
namespace {

bool full_reader_takes(const std::string& text) {
  try {
    parse_json(text);
    return true;
  } catch (const JsonParseError&) {
    return false;
  }
}

TEST(JsonInPlace, TakesAValueOnlyWhereTheFullReaderTakesIt) {
  const std::string nested_too_deep = std::string(1001, '[') + std::string(1001, ']');
  const std::string nested_deepest = std::string(1000, '[') + std::string(1000, ']');
  const std::string cases[] = {
      R"({"a": [1, -2.5e+3, true, false, null, "x", {}], "b": {"c": []}})", " \t\r\n\"s\" ", "0", "-0", "1E5",
      "01", "1.", ".5", "-", "+1", "1e", "[1,]", "[,1]", "{\"a\" 1}", "{\"a\":1,}", "{1: 2}", "tru", "nul",
      "\"\\u00e9\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\x\"", "\"\\u12\"", "\"tab\there\"",
      "\"\xE3\x81\x82\"", "\"\xC3\"", "\"\xED\xA0\x80\"", "\"\xC0\xAF\"", "\"open", "[1] [2]", "", " ",
      nested_deepest, nested_too_deep,
  };
  for (const std::string& text : cases) {
    JsonInPlace in(text);
    const bool taken = in.skip_value() && in.at_end();
    EXPECT_EQ(taken, full_reader_takes(text)) << text.substr(0, 60);
  }
}

TEST(JsonInPlace, APlainStringIsAViewOfTheTextAndAnEscapedOneIsDecodedOnce) {
  const std::string text = R"(["夏の海", "a\"b\\c\u0000d\ud83d\ude00", ""])";
  JsonInPlace in(text);
  std::deque<std::string> decoded;
  ASSERT_TRUE(in.take('['));
  const auto plain = in.string(decoded);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "夏の海");
  EXPECT_TRUE(plain->data() >= text.data() && plain->data() + plain->size() <= text.data() + text.size());
  EXPECT_TRUE(decoded.empty());
  ASSERT_TRUE(in.take(','));
  const auto escaped = in.string(decoded);
  ASSERT_TRUE(escaped);
  EXPECT_EQ(*escaped, std::string("a\"b\\c\0d\xF0\x9F\x98\x80", 11));
  EXPECT_EQ(decoded.size(), 1u);
  ASSERT_TRUE(in.take(','));
  EXPECT_EQ(in.string(decoded), std::string_view());
  EXPECT_TRUE(in.take(']'));
  EXPECT_TRUE(in.at_end());
}

TEST(JsonInPlace, APlainIntegerIsOneWithoutFractionOrExponentThatFits) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  const Case cases[] = {{"0", 0},          {" 42", 42},       {"-7", -7},           {"999999999999999999", 999999999999999999},
                        {"1000000000000000000", std::nullopt}, {"1.0", std::nullopt}, {"1e2", std::nullopt},
                        {"01", std::nullopt}, {"-", std::nullopt}, {"\"1\"", std::nullopt}};
  for (const Case& c : cases) {
    JsonInPlace in(c.text);
    EXPECT_EQ(in.plain_integer(), c.value) << c.text;
  }
}

}  // namespace
}  // namespace kestrava
