// The CSV dialect: the writer's quoting and row ends, every rule of the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/csv.h"

namespace kestrava {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Fixes the CSV dialect from both sides: the bytes the writer makes and the records the reader
// takes from them. The writer quotes a field only for a comma, a quote, CR or LF, and doubles the
// quotes inside. The reader is more lenient, taking LF as well as CR LF and text after a closing
// quote, but a CR without LF outside quotes throws CsvError. The last test sends a row through
// both.
TEST(CsvWriter, QuotesOnlyWhatMustBeQuoted) {
  struct Case {
    std::string field, written;
  } cases[] = {
      {"", ""},
      {"42", "42"},
      {" spaced ", " spaced "},
      {"a/b", "a/b"},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"日本語", "日本語"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_csv_field(out, c.field);
    EXPECT_EQ(out, c.written) << c.field;
  }
}

TEST(CsvWriter, EveryRowEndsWithCrLf) {
  std::string out;
  append_csv_row(out, {"1", "", "C:\\v,1.mp4", "a, b", "0"});
  // A row of one empty field leaves only its line end, which is the second CR LF expected below.
  append_csv_row(out, {""});
  EXPECT_EQ(out, "1,,\"C:\\v,1.mp4\",\"a, b\",0\r\n\r\n");
}

// A quote opens a quoted field only as the first character. After the closing quote the rest is
// read as bare text, where quotes are ordinary: "ab"c"d gives abc"d. Text that ends inside quotes
// closes the field without an error.
TEST(CsvReader, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    Records records;
  } cases[] = {
      {"empty text", "", {}},
      {"one field, no end", "a", {{"a"}}},
      {"LF and CR LF ends", "a,b\nc\r\nd", {{"a", "b"}, {"c"}, {"d"}}},
      {"last end adds no record", "a\r\n", {{"a"}}},
      {"empty line: no fields", "a\n\nb\n", {{"a"}, {}, {"b"}}},
      {"empty line with CR LF", "\r\n", {{}}},
      {"lone comma: two empty fields", ",\n", {{"", ""}}},
      {"trailing comma", "a,", {{"a", ""}}},
      {"spaces belong to the field", " a , b ", {{" a ", " b "}}},
      {"quoted comma and line ends", "\"a,b\r\nc\",d", {{"a,b\r\nc", "d"}}},
      {"doubled quote", "\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
      {"empty quoted field", "\"\"\n", {{""}}},
      {"text after closing quote", "\"ab\"cd,e", {{"abcd", "e"}}},
      {"quote after closing text is ordinary", "\"ab\"c\"d,e", {{"abc\"d", "e"}}},
      {"quote inside bare field", "a\"b\"c,d", {{"a\"b\"c", "d"}}},
      {"space before quote: bare", " \"a,b\"", {{" \"a", "b\""}}},
      {"quoted then CR LF", "\"a\"\r\nb", {{"a"}, {"b"}}},
      {"open quote at end", "x,\"abc\ndef", {{"x", "abc\ndef"}}},
      {"lone CR inside quotes", "\"a\rb\"", {{"a\rb"}}},
      {"a lone quote", "\"", {{""}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_csv(c.text), c.records) << c.name;
  }
}

TEST(CsvReader, LoneCrOutsideQuotesIsMalformed) {
  struct Case {
    std::string text;
    int line;
  } cases[] = {
      {"a\rb", 1},
      {"a\r", 1},
      {"\r", 1},
      {"ok\n\"q\"\rx", 2},
      {"\"two\nlines\",x\r", 2},
  };
  for (const auto& c : cases) {
    try {
      read_csv(c.text);
      // Without this, a call that returns normally would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const CsvError& e) {
      EXPECT_EQ(std::string(e.what()), "malformed CSV: CR without LF at line " + std::to_string(c.line));
    }
  }
}

TEST(CsvReader, RecordsBeforeTheFaultAreReadAndLinesCounted) {
  CsvReader reader("h\n\"two\nlines\"\nthird\rbad");
  std::vector<std::string> f;
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(reader.record_line(), 1u);
  ASSERT_TRUE(reader.next(f));
  EXPECT_EQ(reader.record_line(), 2u);
  EXPECT_THROW(reader.next(f), CsvError);
}

TEST(CsvReader, ViewsPointIntoTheTextWhereTheFieldStandsWhole) {
  // Fields that must be put together (a doubled quote, text after the closing quote) are
  // many and short in one record, so that the reader's buffer grows under the earlier views.
  std::string text = "plain,\"a, b\",\"\",,\"open";
  std::string row;
  for (int i = 0; i < 40; ++i) row += (i ? "," : "") + std::string("\"q\"\"") + std::to_string(i) + "\"x";
  text = row + "\n" + text;
  CsvReader reader(text);
  std::vector<std::string_view> fields;
  ASSERT_TRUE(reader.next_views(fields));
  ASSERT_EQ(fields.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(fields[i], "q\"" + std::to_string(i) + "x");
    EXPECT_FALSE(reader.in_text(fields[i]));
  }
  ASSERT_TRUE(reader.next_views(fields));
  EXPECT_EQ(fields, (std::vector<std::string_view>{"plain", "a, b", "", "", "open"}));
  for (std::string_view f : fields) EXPECT_TRUE(reader.in_text(f)) << f;
  EXPECT_FALSE(reader.next_views(fields));
}

TEST(Csv, WrittenRowsReadBack) {
  const std::vector<std::string> row = {"1", "", " x ", "a, \"b\"", "l1\r\nl2\rl3\n", "\"", ","};
  std::string out;
  append_csv_row(out, {row[0], row[1], row[2], row[3], row[4], row[5], row[6]});
  append_csv_row(out, {""});
  EXPECT_EQ(read_csv(out), (Records{row, {}}))
      << "a row of one empty field is written as an empty line, and reads back as no fields";
}

}  // namespace
}  // namespace kestrava
