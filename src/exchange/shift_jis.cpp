// Strict Shift_JIS decoding by rule for single bytes and by the JIS X 0208 table for pairs.
#include "exchange/shift_jis.h"

#include <algorithm>
#include <cstdint>

#include "common/utf8.h"
#include "exchange/jis0208_table.h"

namespace kestrava {

// Binary search, so it relies on the codes ascending strictly. 0 doubles as "no such code", which
// decode_shift_jis turns into a refusal of the whole text.
char32_t shift_jis_pair(unsigned lead, unsigned trail) {
  const auto code = static_cast<std::uint16_t>((lead << 8) | trail);
  const std::uint16_t* end = kJis0208Codes + kJis0208Size;
  const std::uint16_t* at = std::lower_bound(kJis0208Codes, end, code);
  if (at == end || *at != code) return 0;
  return kJis0208CodePoints[at - kJis0208Codes];
}

std::optional<std::string> decode_shift_jis(std::string_view bytes) {
  std::string out;
  // Half as much again fits text made of pairs: two bytes become at most three in UTF-8.
  // Half-width katakana grow from one byte to three, so the string may still reallocate.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else if (b >= 0xA1 && b <= 0xDF) {
      // For example 0xB1 gives 0xFF61 + 0x10 = U+FF71.
      append_utf8(out, 0xFF61 + (b - 0xA1));
    } else {
      if (i + 1 == bytes.size()) return std::nullopt;
      const char32_t c = shift_jis_pair(b, static_cast<unsigned char>(bytes[i + 1]));
      if (c == 0) return std::nullopt;
      append_utf8(out, c);
      // Skips the trail byte; the loop's own step skips the lead.
      ++i;
    }
  }
  return out;
}

}  // namespace kestrava
