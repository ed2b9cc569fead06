// The Json value, its two written forms, float_text and parsing.
#include "common/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kestrava {
namespace {

// Checks the Json value, its two writers and the parser against exact text. The stored form puts a
// blank after commas and colons and escapes everything outside ASCII; the reply form is compact,
// keeps UTF-8 and refuses numbers that are not finite. Both writers are run on the same sample
// values, so their tables can be compared entry by entry. The parser is mostly tested by writing
// its result out again.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The text has the fewest digits that read back as the same double. Whole values keep ".0", and
// the exponent form is used below 0.0001 and from 1e16 upwards, with at least two exponent digits:
// 0.0001 stays plain, while 0.00001 becomes 1e-05.
TEST(FloatText, WritesTheShortestRoundTripText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {100.0, "100.0"},
      {512.0, "512.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.5, "1.5"},
      {3.14159, "3.14159"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0001, "0.0001"},
      {0.001, "0.001"},
      {1e-5, "1e-05"},
      {1.5e-5, "1.5e-05"},
      {0.00001234, "1.234e-05"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1e22, "1e+22"},
      {-2.5e100, "-2.5e+100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {123456789.123, "123456789.123"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {kNaN, "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(float_text(c.value), c.text);
  std::string out = "x";
  // Text already in the string is kept and the number goes after it.
  append_float_text(out, 2.0);
  EXPECT_EQ(out, "x2.0");
}

// The values both written forms are checked on.
Json nested() {
  // "b" stands before "a" to show that keys are written in the order of insertion, not sorted.
  return Json::object({{"b", Json::array({1, Json::object({{"c", nullptr}, {"d", true}})})}, {"a", false}});
}
Json empties() { return Json::object({{"o", Json::object()}, {"l", Json::array()}}); }
const char* const kEscapes = "q\" b\\ / \n\r\t\b\f \x01\x1f\x7f";

TEST(StoredJson, MatchesTheStoredTextForm) {
  struct Case {
    Json value;
    std::string text;
  } cases[] = {
      {nested(), R"({"b": [1, {"c": null, "d": true}], "a": false})"},
      {empties(), R"({"o": {}, "l": []})"},
      {Json::object(), "{}"},
      {Json(kEscapes), R"("q\" b\\ / \n\r\t\b\f \u0001\u001f\u007f")"},
      {Json("é日本\u3000"), R"("\u00e9\u65e5\u672c\u3000")"},
      {Json("😀"), R"("\ud83d\ude00")"},
      {Json("a\xFFz"), R"("a\ufffdz")"},
      {Json::array({100.0, 1e16, 1e-5, -0.0, kInf, -kInf, kNaN}),
       "[100.0, 1e+16, 1e-05, -0.0, Infinity, -Infinity, NaN]"},
      {Json::big_integer("123456789012345678901234567890"), "123456789012345678901234567890"},
      {Json(INT64_MIN), "-9223372036854775808"},
      {Json::object({{"日", 1}}), R"({"\u65e5": 1})"},
      {Json::raw(R"({"x":1})"), R"({"x":1})"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_stored_json(c.value), c.text);
}

TEST(ReplyJson, IsCompactUtf8) {
  struct Case {
    Json value;
    std::string text;
  } cases[] = {
      {nested(), R"({"b":[1,{"c":null,"d":true}],"a":false})"},
      {empties(), R"({"o":{},"l":[]})"},
      {Json(kEscapes), "\"q\\\" b\\\\ / \\n\\r\\t\\b\\f \\u0001\\u001f\x7f\""},
      {Json("é日本\u3000😀"), "\"é日本\u3000😀\""},
      {Json("a\xFF\xE3\x80z"), "\"a\uFFFD\uFFFD\uFFFDz\""},  // each stray byte replaced
      {Json::array({512.0, 1e16, 1234567890123456.0}), "[512.0,1e+16,1234567890123456.0]"},
      {Json::array({Json::raw(R"({"id":1})"), Json::raw("[]")}), R"([{"id":1},[]])"},
  };
  // In the text with stray bytes, 0xE3 opens a sequence of three but only one more byte follows,
  // so it and 0x80 are replaced separately, making three marks with the 0xFF.
  for (const Case& c : cases) EXPECT_EQ(to_reply_json(c.value), c.text);
}

TEST(ReplyJson, RefusesNonFiniteNumbers) {
  for (double d : {kInf, -kInf, kNaN}) {
    // The number sits inside an array inside an object, so the refusal must work at depth and not
    // just for the outermost value.
    EXPECT_THROW(to_reply_json(Json::object({{"x", Json::array({d})}})), std::invalid_argument);
  }
}

TEST(JsonValue, SetReplacesInPlaceAndFindLooksUp) {
  Json o = Json::object({{"a", 1}, {"b", 2}});
  // An existing key keeps its place, so "a" is still written first, while the new key "c" goes to
  // the end.
  o.set("a", "x");
  o.set("c", 3);
  EXPECT_EQ(to_stored_json(o), R"({"a": "x", "b": 2, "c": 3})");
  ASSERT_NE(o.find("b"), nullptr);
  EXPECT_EQ(o.find("b")->as_int(), 2);
  EXPECT_EQ(o.find("z"), nullptr);
  EXPECT_EQ(o, Json::object({{"c", 3}, {"b", 2}, {"a", "x"}}));  // order does not count
  EXPECT_FALSE(o == Json::object({{"a", "x"}, {"b", 2}}));
  // An integer and a floating number are different kinds and never equal here, but a big integer
  // whose digits fit in 64 bits equals the plain one.
  EXPECT_FALSE(Json(1) == Json(1.0));
  EXPECT_EQ(Json::big_integer("5"), Json(5));
}

TEST(ParseJson, KeepsIntegersOfAnySizeAndTheKindOfEachNumber) {
  // 9223372036854775807 is the largest 64-bit integer and stays one; the next value up becomes a
  // big integer with its digits kept. "-0" is an integer and loses its sign, and "1E2" is a
  // floating number because of its exponent.
  const Json j = parse_json(
      R"([123456789012345678901234567890, -123456789012345678901234567890, 9223372036854775807,
          9223372036854775808, -9223372036854775808, -9223372036854775809, -0, 1E2, 2.50])");
  EXPECT_EQ(to_stored_json(j),
            "[123456789012345678901234567890, -123456789012345678901234567890, 9223372036854775807, "
            "9223372036854775808, -9223372036854775808, -9223372036854775809, 0, 100.0, 2.5]");
  const auto& items = j.items();
  EXPECT_EQ(items[0].kind(), Json::Kind::big_integer);
  EXPECT_EQ(items[2].kind(), Json::Kind::integer);
  EXPECT_EQ(items[3].kind(), Json::Kind::big_integer);
  EXPECT_EQ(items[4].as_int(), INT64_MIN);
  EXPECT_EQ(items[6].kind(), Json::Kind::integer);
  EXPECT_EQ(items[7].kind(), Json::Kind::number);
  // A number beyond the range of a double has no value to keep.
  EXPECT_THROW(parse_json("[1e400]"), JsonParseError);
}

TEST(ParseJson, DuplicateKeysKeepTheFirstPlaceAndTheLastValue) {
  // "a" keeps its first place but takes the later object, and "b" ends as null.
  EXPECT_EQ(to_stored_json(parse_json(R"({"a":1,"b":2,"a":{"x":[]},"c":3,"b":null})")),
            R"({"a": {"x": []}, "b": null, "c": 3})");
  // Large objects take another path to find repeated keys.
  std::string text = "{";
  // The text holds 42 entries, k0 to k39 and then k3 and k39 again, so 40 members must remain with
  // the two late values in their old places.
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k3":"last","k39":"end"})";
  const Json big = parse_json(text);
  ASSERT_EQ(big.members().size(), 40u);
  EXPECT_EQ(big.members()[3].second, Json("last"));
  EXPECT_EQ(big.members()[39].second, Json("end"));
}

TEST(ParseJson, StoredTextReadsBackUnchanged) {
  // Written just as the stored form writes it, so parsing and writing must give back the same
  // text. Here "-0.0" keeps its sign, since the decimal point makes it a floating number.
  const std::string stored =
      R"({"theme": "dark", "cols": [1, 2.5, -0.0, 1e-05], "name": "\u65e5\ud83d\ude00\n", "n": null})";
  EXPECT_EQ(to_stored_json(parse_json(stored)), stored);
  EXPECT_EQ(to_reply_json(parse_json(stored)),
            "{\"theme\":\"dark\",\"cols\":[1,2.5,-0.0,1e-05],\"name\":\"日😀\\n\",\"n\":null}");
}

TEST(ParseJson, RefusesMalformedText) {
  // Some of these are accepted by lenient parsers: trailing commas, single quotes, leading zeros,
  // comments and NaN. Others are bad inside the string: a raw line break, a byte that is not UTF-8
  // and half of a surrogate pair.
  const std::string cases[] = {"",       " ",        "{",           "[1,]",    "{\"a\":1,}", "{'a':1}",
                               "01",     "1 2",      "NaN",         "\"a\nb\"", "\"\xFF\"",   "[1]x",
                               "{\"a\"}", "tru",     "\"\\ud800\"", "/*c*/1"};
  for (const std::string& c : cases) EXPECT_THROW(parse_json(c), JsonParseError) << c;
  EXPECT_NO_THROW(parse_json(std::string(1000, '[') + std::string(1000, ']')));
  // Nesting has a limit somewhere between 1,000 and 100,000 levels, and going past it is reported
  // as an ordinary parse error.
  EXPECT_THROW(parse_json(std::string(100000, '[') + std::string(100000, ']')), JsonParseError);
}

}  // namespace
}  // namespace kestrava
