// Many videos' tags texts set in one request (what the page sends to undo a rename or a
// clearing): each text exactly as sent, one commit, unknown ids passed over; malformed
// bodies change nothing. Through the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"
#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

constexpr const char* kRoute = "/api/videos/tags_batch";

std::string tags_of(ServerUnderTest& s) {
  std::string out;
  for (const auto& row : sql_rows("SELECT quote(tags) FROM videos ORDER BY id", s.file("app.db"))) out += *row[0] + " ";
  return out;
}

// The count of commits that touched videos since the start ("{run}-{count}").
long commits_of(ServerUnderTest& s) {
  auto r = s.get("/api/catalogue-version");
  EXPECT_TRUE(r);
  if (!r) return -1;
  const std::string body = r->body;  // {"version":"{run}-{count}"}
  const auto dash = body.rfind('-');
  return std::stol(body.substr(dash + 1, body.size() - dash - 3));
}

void seed(ServerUnderTest& s) {
  sql_exec("INSERT INTO videos (id, file_path, tags, comment3) VALUES "
           "(1, '/v/a.mp4', 'a, b', ''), (2, '/v/b.mp4', NULL, ''), (3, '/v/c.mp4', '人物_X', ''), "
           "(4, '/v/d.mp4', 'h', 'ignored')",
           s.file("app.db"));
}

TEST(TagsBatchApi, WritesEachTextExactlyInOneCommitAndPassesOverUnknownIds) {
  ServerUnderTest s;
  seed(s);
  struct Case {
    const char* body;
    const char* after;
    long commits;  // how many commits the request made
  } cases[] = {
      // Order, spaces, repeats and empty items as sent; a hidden video too; 99 has no row.
      {R"({"changes":[{"video_id":2,"tags":" b ,a,,a "},{"video_id":99,"tags":"x"},{"video_id":4,"tags":"旅行/海, 人物_Y"}]})",
       "'a, b' ' b ,a,,a ' '人物_X' '旅行/海, 人物_Y' ", 1},
      // Emptied, restored in another order, an id named twice takes its last text, and
      // members beyond the two are ignored.
      {R"({"changes":[{"video_id":1,"tags":""},{"video_id":3,"tags":"first"},{"tags":"b, a","video_id":2,"x":1},{"video_id":3,"tags":"\"q\"\n\\"}]})",
       "'' 'b, a' '\"q\"\n\\' '旅行/海, 人物_Y' ", 1},
      {R"({"changes":[]})", "'' 'b, a' '\"q\"\n\\' '旅行/海, 人物_Y' ", 0},
      {R"({"changes":[{"video_id":77,"tags":"x"}]})", "'' 'b, a' '\"q\"\n\\' '旅行/海, 人物_Y' ", 1},
  };
  for (const auto& c : cases) {
    const long before = commits_of(s);
    auto r = s.post_json(kRoute, c.body);
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, 200) << c.body;
    EXPECT_EQ(r->body, R"({"status":"success"})") << c.body;
    EXPECT_EQ(tags_of(s), c.after) << c.body;
    EXPECT_EQ(commits_of(s) - before, c.commits) << c.body;
  }
  EXPECT_EQ(s.get("/api/logs")->body, R"({"logs":[]})");

  // U+0000 is a character like any other, kept whole as /tags and bulk_tags keep it.
  auto nul = s.post_json(kRoute, R"({"changes":[{"video_id":1,"tags":"a\u0000b"},{"video_id":2,"tags":"\u0000"}]})");
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->body, R"({"status":"success"})");
  EXPECT_EQ(sql_text("SELECT hex(tags) FROM videos WHERE id = 1", s.file("app.db")), "610062");
  EXPECT_EQ(sql_text("SELECT hex(tags) FROM videos WHERE id = 2", s.file("app.db")), "00");
}

TEST(TagsBatchApi, AHundredThousandChangesWithTextsBeyondTheCommonJsonCapFitOneRequest) {
  ServerUnderTest s;
  seed(s);
  // 100,000 changes of 130 bytes: 13 MB, more than the 8 MiB other JSON bodies may have.
  const std::string text(100, 'x');
  std::string body = R"({"changes":[)";
  for (int i = 0; i < 100'000; ++i)
    body += (i == 0 ? "" : ",") + std::string(R"({"video_id":)") + std::to_string(i % 50'000 - 20'000) +
            R"(,"tags":")" + text + R"("})";
  body += R"(,{"video_id":3,"tags":"last"}]})";
  ASSERT_GT(body.size(), std::size_t{8} << 20);
  const long before = commits_of(s);
  auto r = s.post_json(kRoute, body);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body.substr(0, 300);
  EXPECT_EQ(tags_of(s), "'" + text + "' '" + text + "' 'last' '" + text + "' ");
  EXPECT_EQ(commits_of(s) - before, 1);
}

// Each fault as "type@place", the place joined with dots.
std::vector<std::string> faults_of(const std::string& reply) {
  const Json detail = *parse_json(reply).find("detail");
  std::vector<std::string> out;
  for (const Json& fault : detail.items()) {
    std::string place;
    for (const Json& part : fault.find("loc")->items())
      place += (place.empty() ? "" : ".") + (part.is_string() ? part.as_string() : std::to_string(part.as_int()));
    out.push_back(fault.find("type")->as_string() + "@" + place);
  }
  return out;
}

TEST(TagsBatchApi, RefusesMalformedBodiesWholeAndChangesNothing) {
  ServerUnderTest s;
  seed(s);
  const std::string good = R"({"video_id":1,"tags":"changed"})";
  struct Case {
    std::string body;
    std::vector<std::string> faults;
  } cases[] = {
      {"[" + good + "]", {"model_attributes_type@body"}},
      {"not json", {"json_invalid@body"}},
      {"{}", {"missing@body.changes"}},
      {R"({"changes":{"video_id":1,"tags":"x"}})", {"list_type@body.changes"}},
      {R"({"changes":")" + std::string("x") + R"("})", {"list_type@body.changes"}},
      // One bad item refuses the whole batch: the good one before it is not written either.
      {R"({"changes":[)" + good + R"(,[1,"x"],"x",null]})",
       {"dict_type@body.changes.1", "dict_type@body.changes.2", "dict_type@body.changes.3"}},
      {R"({"changes":[)" + good + R"(,{"tags":"x"},{"video_id":2}]})",
       {"missing@body.changes.1.video_id", "missing@body.changes.2.tags"}},
      {R"({"changes":[)" + good + R"(,{"video_id":"2","tags":"x"},{"video_id":2.5,"tags":"x"}]})",
       {"int_type@body.changes.1.video_id", "int_from_float@body.changes.2.video_id"}},
      {R"({"changes":[)" + good + R"(,{"video_id":2,"tags":null},{"video_id":2,"tags":["a"]},{"video_id":2,"tags":3}]})",
       {"string_type@body.changes.1.tags", "string_type@body.changes.2.tags", "string_type@body.changes.3.tags"}},
  };
  const std::string before = tags_of(s);
  const long commits = commits_of(s);
  for (const auto& c : cases) {
    auto r = s.post_json(kRoute, c.body);
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, 422) << c.body;
    EXPECT_EQ(faults_of(r->body), c.faults) << c.body;
  }
  auto plain = s.post(kRoute, R"({"changes":[)" + good + "]}", "text/plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 422);
  EXPECT_EQ(s.get(kRoute)->status, 405);
  EXPECT_EQ(tags_of(s), before);
  EXPECT_EQ(commits_of(s), commits);
}

}  // namespace
}  // namespace kestrava::testing
