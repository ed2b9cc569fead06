// UTF-8 decoding and encoding helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrava {

// Decodes one code point at `pos`; advances `pos`. Returns U+FFFFFFFF (and advances one byte)
// on an invalid sequence.
char32_t next_code_point(std::string_view s, std::size_t& pos);
constexpr char32_t invalid_code_point = 0xFFFFFFFF;

void append_utf8(std::string& out, char32_t c);

// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s);

// `s` as valid UTF-8: each byte that starts no valid sequence becomes U+FFFD, as the JSON
// writer shows it. For text made from names the file system gave (any bytes on POSIX).
std::string valid_utf8_text(std::string_view s);

}  // namespace kestrava
