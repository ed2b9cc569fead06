// Stars on many videos in one request, and the catalogue version that tells the page whether
// the listing it keeps is still current: through the real program.
#include <gtest/gtest.h>

#include <string>

#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

// Star changes are sent over HTTP and then checked in the database itself, so a success reply
// alone proves nothing. `stars_of` joins the stars of all rows in id order, each followed by a
// space and NULL spelled out, so one string shows both the rows that changed and those that had to
// stay. `version_of` returns the whole reply body, which the last test only compares for equality,
// before and after each kind of request. Rows are inserted by SQL after the server has started,
// since its start creates the table.
std::string stars_of(ServerUnderTest& s) {
  std::string out;
  for (const auto& row : sql_rows("SELECT star_count FROM videos ORDER BY id", s.file("app.db")))
    out += row[0].value_or("NULL") + " ";
  return out;
}

// Returns a value, so it can't use ASSERT, which needs a void function; a missing reply is
// recorded as a failure and gives "".
std::string version_of(ServerUnderTest& s) {
  auto r = s.get("/api/catalogue-version");
  EXPECT_TRUE(r);
  if (!r) return "";
  EXPECT_EQ(r->get_header_value("Content-Type").find("application/json"), 0u);
  const std::string prefix = R"({"version":")";
  EXPECT_EQ(r->body.rfind(prefix, 0), 0u) << r->body;
  return r->body;
}

TEST(RatingApi, BulkStarsSetEveryNamedVideoClampedAndIgnoreUnknownIds) {
  ServerUnderTest s;
  sql_exec("INSERT INTO videos (id, file_path, star_count, comment3) VALUES "
           "(1, '/v/a.mp4', 0, ''), (2, '/v/b.mp4', 2, ''), (3, '/v/c.mp4', NULL, ''), (4, '/v/d.mp4', 1, 'ignored')",
           s.file("app.db"));
  // The cases share one database and build on each other. From 0, 2, NULL, 1 the first sets ids 1
  // and 3 to 4 and skips the unknown 99, giving "4 2 4 1 "; the last names no video and leaves the
  // row before it unchanged.
  struct Case {
    const char* body;
    const char* after;
  } cases[] = {
      {R"({"video_ids":[1,3,99],"star_count":4})", "4 2 4 1 "},
      {R"({"video_ids":[3,4,3],"star_count":9})", "4 2 5 5 "},  // above 5 is 5; a hidden video too
      {R"({"video_ids":[1,2],"star_count":-3})", "0 0 5 5 "},
      {R"({"video_ids":[],"star_count":3})", "0 0 5 5 "},
  };
  for (const auto& c : cases) {
    auto r = s.post_json("/api/videos/bulk_stars", c.body);
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, 200) << c.body;
    EXPECT_EQ(r->body, R"({"status":"success"})") << c.body;
    EXPECT_EQ(stars_of(s), c.after) << c.body;
  }
  // Rating leaves no line in the log that the page shows.
  EXPECT_EQ(s.get("/api/logs")->body, R"({"logs":[]})");
}

TEST(RatingApi, BulkStarsRefuseMalformedBodiesAndChangeNothing) {
  ServerUnderTest s;
  sql_exec("INSERT INTO videos (id, file_path, star_count, comment3) VALUES (1, '/v/a.mp4', 2, '')", s.file("app.db"));
  // The row starts at 2 and no body asks for 2, so a partly applied request would show in the
  // final check. An id of 1.5 is refused, not cut to 1.
  const char* bodies[] = {
      R"({"video_ids":[1]})",
      R"({"star_count":3})",
      R"({"video_ids":"1","star_count":3})",
      R"({"video_ids":[1],"star_count":"many"})",
      R"({"video_ids":[1.5],"star_count":3})",
      "[1]",
      "not json",
  };
  for (const char* body : bodies) {
    auto r = s.post_json("/api/videos/bulk_stars", body);
    ASSERT_TRUE(r) << body;
    EXPECT_EQ(r->status, 422) << body;
  }
  // This body is valid; only its content type makes it refused.
  auto plain = s.post("/api/videos/bulk_stars", R"({"video_ids":[1],"star_count":3})", "text/plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 422);
  EXPECT_EQ(s.get("/api/videos/bulk_stars")->status, 405);
  EXPECT_EQ(stars_of(s), "2 ");
}

TEST(RatingApi, TheCatalogueVersionChangesWithEveryCommitToVideosAndAtEveryStart) {
  ServerUnderTest s;
  sql_exec("INSERT INTO videos (id, file_path, star_count, comment3) VALUES (1, '/v/a.mp4', 0, '')", s.file("app.db"));
  const std::string first = version_of(s);
  EXPECT_EQ(version_of(s), first) << "a read changes nothing";
  s.get("/api/videos");
  s.post_json("/api/ui-settings", R"({"ui_state":{"view":"list"}})");
  EXPECT_EQ(version_of(s), first) << "reads and the page's preferences leave it";

  s.post_json("/api/videos/1/stars", R"({"star_count":3})");
  const std::string rated = version_of(s);
  EXPECT_NE(rated, first);
  s.post_json("/api/videos/bulk_stars", R"({"video_ids":[1],"star_count":1})");
  const std::string bulk = version_of(s);
  // Compared with the version just before, not with `first`, so each write has to move it again.
  EXPECT_NE(bulk, rated);
  s.post_json("/api/videos/1/tags", R"({"tags":"a"})");
  EXPECT_NE(version_of(s), bulk);

  // Another run may follow changes made while no program was running: its first version differs.
  ServerUnderTest other;
  // The text before the value is 12 characters long, so 28 compares the first 16 of the value.
  // That part must differ between the runs; a difference further on wouldn't be enough.
  EXPECT_NE(version_of(other).substr(0, 28), first.substr(0, 28));
}

}  // namespace
}  // namespace kestrava::testing
