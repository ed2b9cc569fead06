// The code page 932 / JIS X 0208 pairs: which texts count as the same.
#include <gtest/gtest.h>

#include "exchange/code_page_pairs.h"

namespace kestrava {
namespace {

TEST(CodePagePairs, TextsDifferingOnlyByThePairsAreTheSame) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"", "", true},
      {"アニメ", "アニメ", true},
      {"実写～", "実写〜", true},                  // each pair, either way round
      {"実写〜", "実写～", true},
      {"a∥b", "a‖b", true},
      {"－1", "−1", true},
      {"￠￡￢", "¢£¬", true},
      {"～－～", "〜−～", true},                  // some folded, some not
      {"実写～", "実写~", false},                  // ASCII tilde is no partner
      {"～", "－", false},                        // partners of different pairs
      {"実写～", "実写〜 ", false},                // anything else differs
      {"実写", "実写〜", false},
      {"アニメ, 実写～", "アニメ、実写〜", false},
      {"\xFF～", "\xFF〜", true},                 // an undecodable byte matches itself
      {"\xFF", "\xFE", false},
      {"\xE3", "ア", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_but_for_code_page_pairs(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace kestrava
