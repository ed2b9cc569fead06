// The rules of the program's output: what a standard stream is, the wide text of a console
// line, when the log file turns over, and when a failed start gets a message box.
#include "platform/output_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrava {
namespace {

TEST(OutputRules, AStreamIsAConsoleOnlyWhenItIsACharacterDeviceThatAnswersTheConsoleModeQuery) {
  struct Case {
    bool usable, character_device, console_mode;
    StreamKind kind;
    const char* what;
  } cases[] = {
      {false, false, false, StreamKind::none, "no handle (started by double-click)"},
      {false, true, true, StreamKind::none, "no handle, whatever else is said"},
      {true, true, true, StreamKind::console, "a console"},
      {true, true, false, StreamKind::redirected, "NUL or a serial port: bytes"},
      {true, false, false, StreamKind::redirected, "a pipe or a file"},
  };
  for (const Case& c : cases) EXPECT_EQ(stream_kind(c.usable, c.character_device, c.console_mode), c.kind) << c.what;
}

TEST(OutputRules, AConsoleLineIsItsTextAsUtf16WithCrLf) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"", u"\r\n"},
      {"http://127.0.0.1:8000", u"http://127.0.0.1:8000\r\n"},
      {"[12:00:00] ▶ スキャン開始 ～", u"[12:00:00] ▶ スキャン開始 ～\r\n"},
      {"\xF0\xA0\xAE\xB7野家 📁", u"\xD842\xDFB7野家 \xD83D\xDCC1\r\n"},  // beyond U+FFFF: surrogate pairs
      {"a\xFF" "b\xE3\x81", u"a\uFFFDb\uFFFD\uFFFD\r\n"},                  // bytes of no sequence
  };
  for (const Case& c : cases) EXPECT_EQ(console_text(c.utf8), c.wide) << c.utf8;
}

TEST(OutputRules, TheLogTurnsOverBeforeALineWouldPassTheLimitButNeverWhenEmpty) {
  struct Case {
    std::uint64_t size;
    std::size_t line;
    bool turns;
  } cases[] = {
      {0, 10, false},
      {kOutputLogLimit - 10, 10, false},  // exactly at the limit
      {kOutputLogLimit - 10, 11, true},
      {kOutputLogLimit, 1, true},
      {0, 2 * kOutputLogLimit, false},  // a line longer than the limit is still written once
      {5, 2 * kOutputLogLimit, true},
  };
  for (const Case& c : cases) EXPECT_EQ(log_turns_over(c.size, c.line), c.turns) << c.size << " + " << c.line;
  EXPECT_TRUE(log_turns_over(20, 11, 30));
  EXPECT_FALSE(log_turns_over(20, 10, 30));
}

TEST(OutputRules, AFailedStartIsBoxedOnlyWhereNobodyReadsStandardError) {
  struct Case {
    StreamKind err;
    bool desktop, suppressed, box;
  } cases[] = {
      {StreamKind::none, true, false, true},         // started by double-click
      {StreamKind::console, true, false, false},     // started from cmd: the text is in the console
      {StreamKind::redirected, true, false, false},  // a script or harness reads it
      {StreamKind::none, false, false, false},       // no desktop: a service, Wine without display
      {StreamKind::none, true, true, false},         // kept away for tests
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure_box_wanted(c.err, c.desktop, c.suppressed), c.box)
        << static_cast<int>(c.err) << c.desktop << c.suppressed;
}

}  // namespace
}  // namespace kestrava
