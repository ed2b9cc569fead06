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

namespace {

// Walks `bytes` by the decoding's rules, handing each character's code point to `take`; false
// at the first sequence that has none.
template <class Take>
bool walk_shift_jis(std::string_view bytes, Take take) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      take(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      take(0xFF61 + (b - 0xA1));
    } else {
      if (i + 1 == bytes.size()) return false;
      const char32_t c = shift_jis_pair(b, static_cast<unsigned char>(bytes[i + 1]));
      if (c == 0) return false;
      take(c);
      ++i;
    }
  }
  return true;
}

}  // namespace

bool decode_shift_jis_into(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size() + bytes.size() / 2);
  return walk_shift_jis(bytes, [&](char32_t c) {
    if (c < 0x80) out.push_back(static_cast<char>(c)); else append_utf8(out, c);
  });
}

std::optional<std::string> decode_shift_jis(std::string_view bytes) {
  std::string out;
  if (!decode_shift_jis_into(bytes, out)) return std::nullopt;
  return out;
}

bool is_shift_jis(std::string_view bytes) {
  return walk_shift_jis(bytes, [](char32_t) {});
}

}  // namespace kestrava
