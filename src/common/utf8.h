// UTF-8 decoding and encoding helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrava {

// The one rule of valid UTF-8 (strict: no overlong forms, no surrogates, nothing above
// U+10FFFF): the length of the valid sequence at the start of `p`, which has `avail` > 0
// bytes, or 0 when none starts there. Inline: the JSON writer asks it for every byte above
// ASCII of a listing.
inline std::size_t utf8_sequence_length(const unsigned char* p, std::size_t avail) {
  const unsigned b0 = p[0];
  const auto cont = [&](std::size_t k) { return (p[k] & 0xC0) == 0x80; };
  if (b0 < 0x80) return 1;
  if (b0 < 0xC2) return 0;  // a continuation byte, or an overlong two-byte form
  if (b0 < 0xE0) return avail >= 2 && cont(1) ? 2 : 0;
  if (b0 < 0xF0) {
    if (avail < 3 || !cont(1) || !cont(2)) return 0;
    if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] >= 0xA0)) return 0;  // overlong, surrogate
    return 3;
  }
  if (b0 < 0xF5) {
    if (avail < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] >= 0x90)) return 0;  // overlong, too big
    return 4;
  }
  return 0;
}

// Decodes one code point at `pos`; advances `pos`. Returns U+FFFFFFFF (and advances one byte)
// on an invalid sequence.
char32_t next_code_point(std::string_view s, std::size_t& pos);
constexpr char32_t invalid_code_point = 0xFFFFFFFF;

void append_utf8(std::string& out, char32_t c);

// True when all of `s` is valid UTF-8 by the rule above.
bool is_valid_utf8(std::string_view s);

// `s` as valid UTF-8: each byte that starts no valid sequence becomes U+FFFD, as the JSON
// writer shows it. For text made from names the file system gave (any bytes on POSIX).
std::string valid_utf8_text(std::string_view s);

}  // namespace kestrava
