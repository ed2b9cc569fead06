// Strict UTF-8 decoding and encoding.
#include "common/utf8.h"

namespace kestrava {

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  // At the end `pos` stays where it is, so a loop must test `pos` against the size and not rely on
  // the result to stop.
  if (pos >= s.size()) return invalid_code_point;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  const std::size_t length = utf8_sequence_length(p, s.size() - pos);
  if (length == 0) {
    // Stepping over a single byte lets decoding resume at the next one, and guarantees that a loop
    // over damaged text still moves forward.
    ++pos;
    return invalid_code_point;
  }
  if (length == 1) {
    ++pos;
    return p[0];
  }
  // The mask narrows as the sequence grows: 0x1F, 0x0F, 0x07 for lengths 2, 3, 4. For E3 81 82 the
  // lead gives 3, then the continuation bytes give 0xC1 and 0x3042.
  char32_t c = p[0] & (0x7F >> length);  // the lead byte's payload bits
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3F);
  pos += length;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values past the Unicode range have no valid encoding; replacing them keeps the
  // output valid, also when invalid_code_point is passed in.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t length = utf8_sequence_length(p + pos, s.size() - pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string valid_utf8_text(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // A replacement takes three bytes for one, so the result can outgrow the input; the extra 8
  // cover four replacements before the string must grow.
  out.reserve(s.size() + 8);
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    if (next_code_point(s, pos) == invalid_code_point) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.data() + start, pos - start);
    }
  }
  return out;
}

}  // namespace kestrava
