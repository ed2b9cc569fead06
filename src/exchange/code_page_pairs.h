// The characters that code page 932 and JIS X 0208 map differently: the same Shift_JIS code
// is one character in Windows' table and another in the standard one that our decoding uses.
#pragma once

#include <string_view>

namespace kestrava {

// True when `a` and `b` are the same text once each character of these pairs is taken for
// its partner: ～/〜 (0x8160), ∥/‖ (0x8161), －/− (0x817C), ￠/¢ (0x8191), ￡/£ (0x8192),
// ￢/¬ (0x81CA). Equal texts are the same too. A text that Excel re-saved in code page 932
// and we decoded by JIS X 0208 differs from its original by exactly these pairs.
bool same_but_for_code_page_pairs(std::string_view a, std::string_view b);

}  // namespace kestrava
