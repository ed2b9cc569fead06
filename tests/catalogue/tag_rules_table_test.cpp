// The tag list rules from the case table the page's tests read too (tests/cases/tag_rules.json):
// reading, writing and normalising directly, and the editors through their handlers, each case
// on a catalogue of its own (a rename reaches every record).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "catalogue/tag_list.h"
#include "catalogue/tag_routes.h"
#include "support/catalogue_fixture.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using nlohmann::json;
using Items = std::vector<std::string>;

const json& table() {
  static const json cases = [] {
    std::ifstream in(KESTRAVA_TAG_RULES);
    EXPECT_TRUE(in) << "cannot read " << KESTRAVA_TAG_RULES;
    return json::parse(in);
  }();
  return cases;
}

std::optional<std::string> text_of(const json& value) {
  if (value.is_null()) return std::nullopt;
  return value.get<std::string>();
}

const json& section(const char* name) {
  const json& cases = table().at(name);
  EXPECT_FALSE(cases.empty()) << name;
  return cases;
}

TEST(TagRulesTable, ReadsWritesAndNormalises) {
  for (const json& c : section("read")) EXPECT_EQ(read_tag_list(text_of(c["text"])), c["items"].get<Items>()) << c.dump();
  for (const json& c : section("write")) EXPECT_EQ(write_tag_list(c["items"].get<Items>()), c["text"].get<std::string>()) << c.dump();
  for (const json& c : section("normalise")) EXPECT_EQ(normalise_tags(c["text"].get<std::string>()), c["normal"].get<std::string>()) << c.dump();
}

// Runs `edit` on one record holding the case's text; the stored text is the case's result, or
// the text as it was when the result is null (the record is not touched).
void expect_edit(const json& c, const std::function<void(const Context&, std::int64_t)>& edit) {
  testing::TempWorkdir wd;
  const std::int64_t id = testing::add_video("/v/a.mp4", text_of(c["text"]));
  edit(wd.ctx(), id);
  const std::optional<std::string> expected = c["result"].is_null() ? text_of(c["text"]) : text_of(c["result"]);
  EXPECT_EQ(testing::stored_tags(id), expected) << c.dump();
}

TEST(TagRulesTable, EditorsFollowTheTable) {
  for (const json& c : section("add"))
    expect_edit(c, [&](const Context& ctx, std::int64_t id) { bulk_update_tags(ctx, {{id}, c["tag"].get<std::string>()}); });
  for (const json& c : section("remove"))
    expect_edit(c, [&](const Context& ctx, std::int64_t id) { bulk_remove_tags(ctx, {{id}, c["tag"].get<std::string>()}); });
  for (const json& c : section("rename"))
    expect_edit(c, [&](const Context& ctx, std::int64_t) { rename_tag(ctx, {c["old"].get<std::string>(), c["new"].get<std::string>()}); });
  for (const json& c : section("clear_auto"))
    expect_edit(c, [&](const Context& ctx, std::int64_t id) { clear_auto_tags(ctx, {{id}}); });
}

}  // namespace
}  // namespace kestrava
