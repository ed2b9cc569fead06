// Reading JSON text where it lies: a cursor over the text that hands out its strings as views
// of the text itself, so that a body of one huge text is never copied to be read. A string
// with escapes is decoded once into storage the caller keeps. The cursor takes only what the
// full reader (parse_json) takes, and gives up (false, nullopt) on anything it does not read
// itself — the caller then reads the text with the full reader, which tells the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace kestrava {

class JsonInPlace {
 public:
  explicit JsonInPlace(std::string_view text) : text_(text) {}

  // Passes over JSON white space (space, tab, line feed, carriage return).
  void skip_space();
  // Takes `c` after white space; false (nothing taken) when another character comes.
  bool take(char c);
  // True when only white space is left.
  bool at_end();
  // A string after white space: a view of the text when it holds no escape, else of its
  // decoded form, kept in `decoded` (whose elements never move). nullopt: no valid string.
  std::optional<std::string_view> string(std::deque<std::string>& decoded);
  // An integer written without fraction or exponent that fits 64 bits, after white space.
  std::optional<std::int64_t> plain_integer();
  // Passes over one value of any kind after white space, checking it as the full reader
  // would, nested at most `depth` deep. False: no valid value (or nested deeper).
  bool skip_value(std::size_t depth = 1000);

 private:
  bool skip_string();
  bool skip_number();
  bool skip_word(std::string_view word);

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace kestrava
