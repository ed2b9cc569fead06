// Strict Shift_JIS decoding: ASCII, half-width katakana and JIS X 0208, nothing more.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrava {

// Decodes `bytes` to UTF-8. Single bytes 0x00-0x7F are ASCII (0x5C backslash, 0x7E tilde),
// 0xA1-0xDF half-width katakana U+FF61-U+FF9F; two-byte characters are those of JIS X 0208
// by the standard table (0x8160 is U+301C, not the full-width form code page 932 gives).
// nullopt for any other sequence: code page 932 additions (NEC special characters, NEC-selected
// and IBM extensions, the user-defined area), unassigned codes, bad trail bytes, a lead byte
// at the end.
std::optional<std::string> decode_shift_jis(std::string_view bytes);

// The same decoding appended to `out` (its buffer reused); false, with `out` holding part of
// the text, for a sequence that decode_shift_jis refuses.
bool decode_shift_jis_into(std::string_view bytes, std::string& out);

// True when decode_shift_jis would decode `bytes`; nothing is decoded. In such text the bytes
// 0x00-0x3F stand only for themselves (no trail byte is below 0x40), so text made of ASCII
// marks (commas, quotes, line ends) can be read before any of it is decoded.
bool is_shift_jis(std::string_view bytes);

// The code point of one two-byte code (lead << 8 | trail), or 0 when it has none.
char32_t shift_jis_pair(unsigned lead, unsigned trail);

}  // namespace kestrava
