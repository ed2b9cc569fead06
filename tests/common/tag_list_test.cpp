// Reading, writing and normalising the tag list text.
#include "catalogue/tag_list.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

using Items = std::vector<std::string>;

// Pins how tag text becomes a list of items and back, and how one tag is added to it. Reading
// splits at commas and trims each piece, keeping empty pieces, order and duplicates. Writing joins
// with a comma and a space, and normalising gives the same text as reading and then writing.
TEST(TagList, ReadsEveryPieceTrimmed) {
  struct Case {
    std::string text;
    Items items;
  } cases[] = {
      {"", {}},
      {"a,b", {"a", "b"}},
      {" a , b ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a , , b", {"a", "", "b"}},
      {",a,", {"", "a", ""}},
      {"   ", {""}},
      {"\u3000", {""}},
      {",", {"", ""}},
      {"b,a,b", {"b", "a", "b"}},
      {"\u3000人物_x\t,A/b\u3000", {"人物_x", "A/b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_tag_list(c.text), c.items) << c.text;
  EXPECT_EQ(read_tag_list(std::optional<std::string>()), Items{});
  EXPECT_EQ(read_tag_list(std::optional<std::string>("x, y")), (Items{"x", "y"}));
}

TEST(TagList, WritesItemsJoinedAndNormalises) {
  EXPECT_EQ(write_tag_list({}), "");
  // One empty item and no items are both written as empty text, so the difference is lost on
  // reading back.
  EXPECT_EQ(write_tag_list({""}), "");
  EXPECT_EQ(write_tag_list({"", ""}), ", ");
  EXPECT_EQ(write_tag_list({"a", "", "b"}), "a, , b");
  EXPECT_EQ(write_tag_list({"", "a"}), ", a");  // white space only, then "a" added
  struct Case {
    std::string text, normal;
  } cases[] = {
      {"a,b", "a, b"}, {"a,,b", "a, , b"}, {" a , b ", "a, b"}, {"   ", ""}, {"", ""}, {"a, b", "a, b"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalise_tags(c.text), c.normal) << c.text;
}

// Items are compared after trimming and with case kept, and nullopt means nothing to change. An
// addition also normalises the rest: " x ,,y" becomes "x, , y" before the tag.
TEST(TagList, ATagIsAddedUnlessAnItemEqualsIt) {
  struct Case {
    std::optional<std::string> tags;
    std::optional<std::string> result;
  };
  const std::string tag = "フォルダ/A";
  for (const Case& c : {Case{std::nullopt, "フォルダ/A"}, Case{"", "フォルダ/A"},
                        Case{" x ,,y", "x, , y, フォルダ/A"}, Case{"x, フォルダ/A ", std::nullopt},
                        Case{"フォルダ/a", "フォルダ/a, フォルダ/A"}}) {
    EXPECT_EQ(with_tag_added(c.tags, tag), c.result) << c.tags.value_or("<null>");
  }
}

}  // namespace
}  // namespace kestrava
