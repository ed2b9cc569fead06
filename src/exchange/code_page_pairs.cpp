// The pairs of characters on which code page 932 and JIS X 0208 disagree.
#include "exchange/code_page_pairs.h"

#include "common/utf8.h"

namespace kestrava {
namespace {

// Code page 932's character and the standard one for the same two-byte code.
struct Pair {
  char32_t windows;
  char32_t standard;
};
constexpr Pair kPairs[] = {
    {U'\uFF5E', U'\u301C'},  // ～ 〜
    {U'\u2225', U'\u2016'},  // ∥ ‖
    {U'\uFF0D', U'\u2212'},  // － −
    {U'\uFFE0', U'\u00A2'},  // ￠ ¢
    {U'\uFFE1', U'\u00A3'},  // ￡ £
    {U'\uFFE2', U'\u00AC'},  // ￢ ¬
};

// One character of each pair stands for both.
char32_t folded(char32_t c) {
  for (const Pair& p : kPairs)
    if (c == p.windows) return p.standard;
  return c;
}

}  // namespace

bool same_but_for_code_page_pairs(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = next_code_point(a, i);
    const char32_t cb = next_code_point(b, j);
    if (ca == invalid_code_point || cb == invalid_code_point) {
      // An undecodable byte matches only the same undecodable byte.
      if (ca != cb || a[i - 1] != b[j - 1]) return false;
    } else if (folded(ca) != folded(cb)) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

}  // namespace kestrava
