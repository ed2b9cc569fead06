// The cleanup's memory of a removed record keeps the page player's views of it, and a file
// that comes back takes them back with its tags and stars.
#include "keeping/keeping_support.h"

#include "support/raw_sql.h"

namespace kestrava::testing {
namespace {

// Here the file comes back under a new name, found by its size and time.
TEST(KeptWork, TheCleanupsMemoryKeepsTheViewsOfARemovedRecord) {
  ServerUnderTest s;
  const fs::path d = s.scratch() / "D";
  put_file(d / "a.mp4", 40, 1'600'002'000);
  put_file(d / "b.mp4", 41, 1'600'002'100);
  list_folders(s, {d});
  scan(s);
  refresh(s);  // the files' contents are known from here on, so a renamed one is recognised
  const std::string a = std::to_string(video_at(s, d / "a.mp4")["id"].get<long>());
  ASSERT_EQ(s.post_json("/api/videos/" + a + "/position", R"({"position": 95, "duration": 100})")->status, 200);
  ASSERT_EQ(s.post_json("/api/videos/" + a + "/position", R"({"position": 42, "duration": 100})")->status, 200);
  const std::string db = s.file("app.db");
  const std::string row = "SELECT position || '|' || watched || '|' || watch_count || '|' || last_watched FROM ";
  const std::string before = sql_text(row + "video_views", db);

  fs::rename(d, s.scratch() / "D.away");
  clean(s);
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM video_views", db), "0");
  EXPECT_EQ(sql_text(row + "removed_views", db), before);

  fs::rename(s.scratch() / "D.away", d);
  fs::rename(d / "a.mp4", d / "a2.mp4");
  scan(s);
  const std::string a2 = std::to_string(video_at(s, d / "a2.mp4")["id"].get<long>());
  EXPECT_EQ(sql_text(row + "video_views WHERE video_id = " + a2, db), before);
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM video_views", db), "1");  // b had none, and gets none
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM removed_views", db), "0");
}

}  // namespace
}  // namespace kestrava::testing
