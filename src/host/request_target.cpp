// Splitting and decoding the request target.
#include "host/request_target.h"

#include <cstdint>

namespace kestrava {
namespace {

// Cuts a raw request target into a path and query parameters, and decodes each piece after the
// cut. That order matters: an encoded "%26" or "%3D" inside a value becomes text and does not
// separate parameters. Malformed escapes are not errors; their characters are kept as they were
// sent.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool read_hex(std::string_view text, std::size_t at, std::size_t digits, std::uint32_t& value) {
  if (at + digits > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int v = hex_value(text[at + i]);
    if (v < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(v);
  }
  return true;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Four hex digits reach at most 0xFFFF, so three bytes are enough.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string decode_percent(std::string_view text, bool plus_is_blank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::uint32_t value = 0;
    if (c == '%' && i + 1 < text.size() && text[i + 1] == 'u' && read_hex(text, i + 2, 4, value)) {
      append_utf8(out, value);
      // Together with the loop's own ++i this skips the six characters of "%u0041"; the two-digit
      // form below skips three.
      i += 5;
    } else if (c == '%' && read_hex(text, i + 1, 2, value)) {
      out += static_cast<char>(value);
      i += 2;
    } else if (c == '+' && plus_is_blank) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

RequestTarget split_target(std::string_view target) {
  RequestTarget out;
  const std::size_t mark = target.find('?');
  out.path = decode_percent(target.substr(0, mark), false);
  if (mark == std::string_view::npos) return out;
  std::string_view query = target.substr(mark + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (!pair.empty()) {
      // Only the first '=' separates: "a=b=c" gives "a" and "b=c", while "a" alone gives an empty
      // value.
      const std::size_t eq = pair.find('=');
      const std::string_view key = pair.substr(0, eq);
      const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
      out.query.emplace_back(decode_percent(key, true), decode_percent(value, true));
    }
    // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing away and
    // the last pair would repeat forever.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

}  // namespace kestrava
