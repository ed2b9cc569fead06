// The page player's routes through the real program: the stream serves the record's own file
// and nothing else, with the host's ranges; positions and the watched flag land in
// video_views and go with the record when it is hidden, deleted or unregistered (the
// cleanup's memory of them is in keeping/).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

std::string sql_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

void add_record(const std::string& db, int id, const std::string& path, const std::string& comment3 = "") {
  sql_exec("INSERT INTO videos (id, file_path, filename, play_count, comment3) VALUES (" + std::to_string(id) + ", " +
               sql_quote(path) + ", 'v', 0, " + sql_quote(comment3) + ")",
           db);
}

std::string header(const httplib::Result& r, const char* name) {
  return r->has_header(name) ? r->get_header_value(name) : std::string("(none)");
}

constexpr const char* kNoFile = R"({"error":"動画ファイルが見つかりません。"})";

TEST(StreamApi, ServesTheRecordsOwnRegularFileOnly) {
  ServerUnderTest s;
  const std::string dir = s.scratch().string();
  const std::string db = s.file("app.db");
  const std::string bytes = "0123456789abcdef";
  write_file(dir + "/a.mp4", bytes);
  write_file(dir + "/b.MKV", "mkv");
  write_file(dir + "/c.data", "raw");
  write_file(dir + "/elsewhere/target.webm", "linked");
  std::filesystem::create_symlink(dir + "/elsewhere/target.webm", dir + "/d.webm");
  write_file(dir + "/hidden.mp4", "hidden");
  add_record(db, 1, dir + "/a.mp4");
  add_record(db, 2, dir + "/b.MKV");
  add_record(db, 3, dir + "/c.data");
  add_record(db, 4, dir + "/d.webm");
  add_record(db, 5, dir + "/hidden.mp4", "ignored");
  add_record(db, 6, dir + "/gone.mp4");
  add_record(db, 7, dir + "/fifo.mp4");
  add_record(db, 8, dir + "/folder.mp4");
  std::filesystem::create_directory(dir + "/folder.mp4");
  const bool fifo = !testing_windows_build() && ::mkfifo((dir + "/fifo.mp4").c_str(), 0600) == 0;
  ASSERT_TRUE(fifo || testing_windows_build());

  struct Case {
    int id;
    int status;
    std::string type, body;
  };
  const std::vector<Case> cases = {
      {1, 200, "video/mp4", bytes},       {2, 200, "video/x-matroska", "mkv"},
      {3, 200, "application/octet-stream", "raw"}, {4, 200, "video/webm", "linked"},
      {5, 404, "application/json", kNoFile},  // hidden
      {6, 404, "application/json", kNoFile},  // file gone
      {7, 404, "application/json", kNoFile},  // a FIFO where the file was
      {8, 404, "application/json", kNoFile},  // a directory where the file was
      {99, 404, "application/json", kNoFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    auto r = s.get("/api/videos/" + std::to_string(c.id) + "/stream");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(header(r, "Content-Type"), c.type);
    EXPECT_EQ(r->body, c.body);
  }

  struct RangeCase {
    std::string range;
    int status;
    std::string content_range, body;
  };
  const std::vector<RangeCase> ranges = {
      {"bytes=2-5", 206, "bytes 2-5/16", "2345"},
      {"bytes=-3", 206, "bytes 13-15/16", "def"},
      {"bytes=14-", 206, "bytes 14-15/16", "ef"},
      {"bytes=0-1,4-5", 200, "(none)", bytes},  // several ranges: the whole file
      {"bytes=16-", 416, "bytes */16", ""},
  };
  for (const RangeCase& c : ranges) {
    SCOPED_TRACE(c.range);
    auto r = s.client().Get("/api/videos/1/stream", httplib::Headers{{"Range", c.range}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(header(r, "Content-Range"), c.content_range);
    if (c.status != 416) {
      EXPECT_EQ(r->body, c.body);
      EXPECT_EQ(header(r, "Accept-Ranges"), "bytes");
    }
  }

  auto head = s.head("/api/videos/1/stream");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(header(head, "Content-Length"), "16");
  EXPECT_EQ(head->body, "");
  auto head_missing = s.head("/api/videos/6/stream");
  ASSERT_TRUE(head_missing);
  EXPECT_EQ(head_missing->status, 404);

  // A record's path changed under the route: the new path is the one served.
  write_file(dir + "/other.mp4", "other");
  sql_exec("UPDATE videos SET file_path = " + sql_quote(dir + "/other.mp4") + " WHERE id = 1", db);
  auto moved = s.get("/api/videos/1/stream");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->body, "other");

  // Watching in the page is no play.
  EXPECT_EQ(sql_text("SELECT sum(play_count) FROM videos", db), "0");
}

struct View {
  Json position;
  bool watched;
  std::int64_t watch_count;
  bool has_time;
};

std::map<std::int64_t, View> views_of(ServerUnderTest& s) {
  auto r = s.get("/api/videos/views");
  EXPECT_TRUE(r && r->status == 200);
  std::map<std::int64_t, View> out;
  if (!r) return out;
  const Json rows = parse_json(r->body);
  for (const Json& row : rows.items())
    out[row.find("id")->as_int()] = {*row.find("position"), row.find("watched")->as_bool(),
                                     row.find("watch_count")->as_int(), row.find("last_watched")->is_string()};
  return out;
}

TEST(ViewsApi, PositionsCrossingsFlagsAndTheRecordsGoing) {
  ServerUnderTest s;
  const std::string db = s.file("app.db");
  for (int id = 1; id <= 5; ++id) add_record(db, id, s.scratch().string() + "/" + std::to_string(id) + ".mp4");
  auto post = [&](const std::string& path, const std::string& body) {
    auto r = s.post_json(path, body);
    EXPECT_TRUE(r);
    return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string());
  };
  const auto ok = std::make_pair(200, std::string(R"({"status":"success"})"));

  // One viewing of video 1, step by step: what the row holds after each report.
  struct Step {
    double position;
    Json resume;
    bool watched;
    std::int64_t count;
  };
  const std::vector<Step> steps = {
      {5, Json(), false, 0},     // under 10 s: no resume point
      {30.5, Json(30.5), false, 0},
      {95, Json(), true, 1},     // past 90%: watched, counted, resume point cleared
      {99, Json(), true, 1},     // the same crossing reported again
      {40, Json(40.0), true, 1}, // watched again from the middle
      {91, Json(), true, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.position);
    char body[80];
    std::snprintf(body, sizeof body, R"({"position": %g, "duration": 100})", step.position);
    EXPECT_EQ(post("/api/videos/1/position", body), ok);
    const View v = views_of(s)[1];
    EXPECT_EQ(v.position, step.resume);
    EXPECT_EQ(v.watched, step.watched);
    EXPECT_EQ(v.watch_count, step.count);
    EXPECT_TRUE(v.has_time);
  }

  EXPECT_EQ(post("/api/videos/99/position", R"({"position": 20, "duration": 100})"),
            std::make_pair(404, std::string(R"({"error":"動画が見つかりません。"})")));
  EXPECT_EQ(post("/api/videos/2/position", R"({"position": -1, "duration": 100})").first, 422);
  EXPECT_EQ(post("/api/videos/2/position", R"({"position": "x", "duration": 100})").first, 422);
  EXPECT_EQ(post("/api/videos/2/position", R"({"position": 20})").first, 422);

  EXPECT_EQ(post("/api/videos/2/position", R"({"position": 20, "duration": 100})"), ok);
  EXPECT_EQ(post("/api/videos/watched", R"({"video_ids": [2, 3, 4, 5, 99], "watched": true})"), ok);
  EXPECT_EQ(post("/api/videos/watched", R"({"video_ids": [5], "watched": false})"), ok);
  auto views = views_of(s);
  EXPECT_EQ(views.size(), 5u);
  EXPECT_EQ(views[2].position, Json(20.0));  // the flag leaves the resume point alone
  EXPECT_TRUE(views[2].watched && views[3].watched && views[4].watched);
  EXPECT_FALSE(views[5].watched);
  EXPECT_FALSE(views[3].has_time);  // never watched in the page: only flagged

  // Hide, delete and unregister take the row with the record; a new record under a freed id
  // starts with no history.
  EXPECT_EQ(post("/api/videos/remove_from_db", R"({"video_ids": [2]})"), ok);
  EXPECT_EQ(post("/api/videos/delete", R"({"video_ids": [3]})"), ok);
  EXPECT_EQ(post("/api/videos/reset_registration", R"({"video_ids": [5]})"), ok);
  EXPECT_EQ(post("/api/videos/restore_from_db", R"({"video_ids": [2]})"), ok);
  add_record(db, 5, s.scratch().string() + "/new.mp4");
  EXPECT_EQ(sql_text("SELECT group_concat(video_id) FROM (SELECT video_id FROM video_views ORDER BY video_id)", db),
            "1,4");
  EXPECT_EQ(views_of(s).size(), 2u);
}

}  // namespace
}  // namespace kestrava::testing
