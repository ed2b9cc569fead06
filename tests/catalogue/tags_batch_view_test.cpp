// The tags_batch body read where it lies: the texts are views of the body itself (a body of one
// huge text is never copied to be read), and a body in any but the plain form is left to the
// body binder, which reads it and tells its faults.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/tags_batch_view.h"

namespace kestrava {
namespace {

using Changes = std::vector<std::pair<std::int64_t, std::string>>;

std::optional<Changes> read(const std::string& body) {
  std::optional<TagsBatchView> view = read_tags_batch_in_place(body);
  if (!view) return std::nullopt;
  Changes out;
  for (const auto& [id, text] : view->changes) out.emplace_back(id, std::string(text));
  return out;
}

TEST(TagsBatchView, ReadsThePlainFormAndLeavesEveryOtherToTheBinder) {
  struct Case {
    std::string body;
    std::optional<Changes> changes;  // nullopt: left to the binder
  };
  const Case cases[] = {
      {R"({"changes": [{"video_id": 1, "tags": "a, b"}, {"tags": "旅行/海", "video_id": -2}]})",
       Changes{{1, "a, b"}, {-2, "旅行/海"}}},
      {R"( {"changes":[]} )", Changes{}},
      {R"({"other": {"x": [1, 2]}, "changes": [{"video_id": 3, "tags": "", "note": null}]})", Changes{{3, ""}}},
      {R"({"changes": [{"video_id": 4, "tags": "nul\u0000end"}]})", Changes{{4, std::string("nul\0end", 7)}}},
      {R"({"changes": [{"video_id": 1.0, "tags": "x"}]})", std::nullopt},     // a number the binder takes its way
      {R"({"changes": [{"video_id": 1, "tags": 5}]})", std::nullopt},         // a fault for the binder to tell
      {R"({"changes": [{"video_id": 1}]})", std::nullopt},                    // a missing member
      {R"({"changes": [{"video_id": 1, "video_id": 2, "tags": "x"}]})", std::nullopt},  // a repeated member
      {R"({"changes": [], "changes": []})", std::nullopt},
      {R"({"chang\u0065s": []})", std::nullopt},                             // an escaped name
      {R"({"changes": [{"video_id": 1, "tags": "x"}]} trailing)", std::nullopt},
      {R"({"changes": [{"video_id": 1, "tags": "x"},]})", std::nullopt},
      {R"({"changes": {}})", std::nullopt},
      {R"({})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.body), c.changes) << c.body;
}

TEST(TagsBatchView, APlainTextIsAViewOfTheBodyNotACopy) {
  const std::string text(1 << 20, 'x');
  const std::string body = R"({"changes": [{"video_id": 9, "tags": ")" + text + R"("}]})";
  const std::optional<TagsBatchView> view = read_tags_batch_in_place(body);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->changes.size(), 1u);
  const std::string_view tags = view->changes[0].second;
  EXPECT_EQ(tags.size(), text.size());
  EXPECT_EQ(tags.data(), body.data() + body.find('x'));
  EXPECT_TRUE(view->decoded.empty());
}

}  // namespace
}  // namespace kestrava
