// The tag editors through their handlers, on a real catalogue in a temporary directory.
#include <gtest/gtest.h>

#include "catalogue/tag_routes.h"
#include "common/reply.h"
#include "support/catalogue_fixture.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::add_video;
using testing::stored_tags;

// Runs the tag editors through their handlers and compares the stored text. The editors split the
// text at commas, trim each item, change the list and join it again with a comma and a blank, so
// the spacing of an edited text may change. Adding, removing and renaming leave the text as it
// was, spacing included, when there is nothing to change. Setting the tags directly stores what
// was sent.
struct TagCase {
  const char* name;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

class TagRoutes : public ::testing::Test {
 protected:
  testing::TempWorkdir wd;
};

TEST_F(TagRoutes, AddingOneTag) {
  const std::vector<TagCase> cases = {
      {"appended", "a, b", "a, b, c"},
      {"to empty text", "", "c"},
      {"to null", std::nullopt, "c"},
      {"already held: text untouched", "a,c", "a,c"},
      {"white space only reads as one empty item", " ", ", c"},
  };
  for (const auto& c : cases) {
    auto id = add_video(std::string("/v/") + c.name + ".mp4", c.before);
    // The sent tag is trimmed before it is compared or added, so this adds "c". Text of one blank
    // is not empty and splits into one empty item, hence ", c", while truly empty text gives just
    // "c".
    bulk_update_tags(wd.ctx(), {{id}, "  c "});
    EXPECT_EQ(stored_tags(id), c.after) << c.name;
  }
}

TEST_F(TagRoutes, AddingAnEmptyTagAppendsAnEmptyItemOnce) {
  auto empty = add_video("/v/1.mp4", "");
  auto two = add_video("/v/2.mp4", "a, b");
  auto has_empty = add_video("/v/3.mp4", "a,, b");
  // The blank tag is trimmed to an empty one. Joined to "a, b" it leaves a trailing separator, and
  // the third text already holds an empty item between its two commas.
  bulk_update_tags(wd.ctx(), {{empty, two, has_empty}, " "});
  EXPECT_EQ(stored_tags(empty), "");
  EXPECT_EQ(stored_tags(two), "a, b, ");
  EXPECT_EQ(stored_tags(has_empty), "a,, b");
}

TEST_F(TagRoutes, AnIdIsHandledOncePerSliceOfNineHundred) {
  const struct {
    std::vector<std::size_t> positions;  // where the id stands in a list of 1,801 entries
    const char* after;
  } cases[] = {
      {{0, 899}, "x, c, c"},      // one slice
      {{0, 900}, "x, c"},         // entries 1 and 901: two slices
      {{0, 900, 1800}, "x"},      // three slices, the last of one entry
  };
  for (const auto& c : cases) {
    auto id = add_video("/v/" + std::to_string(c.positions.back()) + ".mp4", "x, c, c, c");
    // The filler id has no record. Each slice that holds the real id removes one "c", so three
    // slices use up all three, while positions 0 and 899 share a slice and remove one.
    IdList ids(1801, 999999);
    for (auto p : c.positions) ids[p] = id;
    bulk_remove_tags(wd.ctx(), {ids, "c"});
    EXPECT_EQ(stored_tags(id), c.after) << c.positions.back();
  }
}

TEST_F(TagRoutes, RemovingTakesTheFirstEqualItemOnly) {
  auto a = add_video("/v/1.mp4", "a, b, a");
  auto other = add_video("/v/2.mp4", "b,c");
  auto gaps = add_video("/v/3.mp4", "a, , b");
  bulk_remove_tags(wd.ctx(), {{a, other}, "a"});
  // An empty name takes out the empty item between "a" and "b".
  bulk_remove_tags(wd.ctx(), {{gaps}, ""});
  EXPECT_EQ(stored_tags(a), "b, a");
  EXPECT_EQ(stored_tags(other), "b,c");
  EXPECT_EQ(stored_tags(gaps), "a, b");
}

TEST_F(TagRoutes, RenameMovesSubTagsAndMergesDuplicates) {
  auto full = add_video("/v/1.mp4", "old, old/rest/deep, oldish, c");
  auto merge = add_video("/v/2.mp4", "a, b, b");
  auto case_only = add_video("/v/3.mp4", "OLD, xoldx");
  rename_tag(wd.ctx(), {" old ", " new "});
  // The name must match a whole item or the part before a slash, which is why "oldish" stays.
  EXPECT_EQ(stored_tags(full), "new, new/rest/deep, oldish, c");
  EXPECT_EQ(stored_tags(case_only), "OLD, xoldx");  // examined, untouched
  // After the renaming the items are b, b, b, and equal items shrink to one, including the pair
  // that was there before.
  rename_tag(wd.ctx(), {"a", "b"});
  EXPECT_EQ(stored_tags(merge), "b");
}

TEST_F(TagRoutes, RenameWithWildcardsInTheOldNameChangesOnlyEqualItems) {
  auto pct = add_video("/v/1.mp4", "100%, 100x");
  auto under = add_video("/v/2.mp4", "a_b, axb");
  // In an SQL LIKE pattern % and _ are wildcards and would match "100x" and "axb" too, so the
  // items themselves must be compared exactly.
  rename_tag(wd.ctx(), {"100%", "hundred"});
  rename_tag(wd.ctx(), {"a_b", "ab"});
  EXPECT_EQ(stored_tags(pct), "hundred, 100x");
  EXPECT_EQ(stored_tags(under), "ab, axb");
}

TEST_F(TagRoutes, RenameFromOrToAnEmptyName) {
  auto id = add_video("/v/1.mp4", "x, x/y");
  rename_tag(wd.ctx(), {"x", "  "});
  EXPECT_EQ(stored_tags(id), ", /y");
  // The empty item becomes "z", and "/y" counts as a sub-tag of the empty name, so it becomes
  // "z/y".
  rename_tag(wd.ctx(), {"", "z"});
  EXPECT_EQ(stored_tags(id), "z, z/y");
}

TEST_F(TagRoutes, TagTextIsOnlyData) {
  const std::string nasty = "a'); DROP TABLE videos; --, $(rm -rf /)\n\"q\"";
  auto id = add_video("/v/1.mp4", nasty);
  rename_tag(wd.ctx(), {"a'); DROP TABLE videos; --", "safe"});
  EXPECT_EQ(stored_tags(id), "safe, $(rm -rf /)\n\"q\"");
  update_tags(wd.ctx(), id, {nasty});
  EXPECT_EQ(stored_tags(id), nasty);
}

TEST_F(TagRoutes, SetAndClear) {
  auto id = add_video("/v/1.mp4", "人物_A,b");
  auto plain = add_video("/v/2.mp4", "a,b");
  update_tags(wd.ctx(), id, {" 人物_A,b "});
  EXPECT_EQ(stored_tags(id), " 人物_A,b ");  // exactly as sent
  // The second text loses no tag but is still joined afresh, from "a,b" to "a, b".
  clear_auto_tags(wd.ctx(), {{id, plain, 424242}});
  EXPECT_EQ(stored_tags(id), "b");
  EXPECT_EQ(stored_tags(plain), "a, b");
  clear_all_tags(wd.ctx(), {{id, plain}});
  EXPECT_EQ(stored_tags(id), "");  // empty text, not null
  EXPECT_EQ(update_tags(wd.ctx(), 9999, {"x"}), success_reply());
}

TEST_F(TagRoutes, AHundredThousandIdsInOneRequest) {
  auto id = add_video("/v/1.mp4", "");
  IdList ids;
  // The other ids start at 11 and never hit the record. Its own id recurs in each slice of 900,
  // yet the tag is added once, because later slices find it already there.
  for (std::int64_t i = 0; i < 100000; ++i) ids.push_back(i % 7 == 0 ? id : i + 10);
  bulk_update_tags(wd.ctx(), {ids, "big"});
  EXPECT_EQ(stored_tags(id), "big");
  clear_all_tags(wd.ctx(), {ids});
  EXPECT_EQ(stored_tags(id), "");
}

}  // namespace
}  // namespace kestrava
