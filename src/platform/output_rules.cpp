// The rules of the program's output (see output_rules.h).
#include "platform/output_rules.h"

#include "common/utf8.h"

namespace kestrava {

StreamKind stream_kind(bool handle_usable, bool character_device, bool answers_console_mode) {
  if (!handle_usable) return StreamKind::none;
  return character_device && answers_console_mode ? StreamKind::console : StreamKind::redirected;
}

std::u16string console_text(std::string_view utf8_line) {
  std::u16string out;
  out.reserve(utf8_line.size() + 2);
  std::size_t pos = 0;
  while (pos < utf8_line.size()) {
    char32_t c = next_code_point(utf8_line, pos);
    if (c == invalid_code_point) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  out += u"\r\n";
  return out;
}

bool log_turns_over(std::uint64_t size_now, std::size_t line_bytes, std::uint64_t limit) {
  return size_now > 0 && size_now + line_bytes > limit;
}

bool failure_box_wanted(StreamKind standard_error, bool desktop, bool suppressed) {
  return desktop && !suppressed && standard_error == StreamKind::none;
}

}  // namespace kestrava
