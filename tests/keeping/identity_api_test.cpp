// Size and time are no identity: a moved file keeps its record, and a remembered entry goes
// back to its file, only when the file's content is the one the record was known by.
#include "keeping/keeping_support.h"

#include "support/raw_sql.h"

namespace kestrava::testing {
namespace {

void tag_all(ServerUnderTest& s) {
  for (const json& v : videos(s)) {
    const std::string id = std::to_string(v["id"].get<long>());
    ASSERT_EQ(s.post_json("/api/videos/" + id + "/tags", R"({"tags":"t)" + id + R"("})")->status, 200);
    ASSERT_EQ(s.post_json("/api/videos/" + id + "/stars", R"({"star_count":5})")->status, 200);
  }
}

TEST(KeptWork, ARememberedEntryGoesBackOnlyToTheContentItWasMadeFrom) {
  ServerUnderTest s;
  const fs::path d = s.scratch() / "D";
  put_file(d / "same path.mp4", 40, 1'600'002'000);  // comes back at its path with other content
  put_file(d / "moved.mp4", 41, 1'600'002'100);      // comes back with its content elsewhere
  put_file(d / "lookalike.mp4", 42, 1'600'002'200);  // another file takes its size and time
  list_folders(s, {d});
  scan(s);
  refresh(s);
  tag_all(s);
  const json moved_tags = video_at(s, d / "moved.mp4")["tags"];
  for (const json& v : videos(s)) fs::remove(v["file_path"].get<std::string>());
  EXPECT_EQ(clean(s).back(), "■ 整理完了！存在しない 3 件の動画をDBから削除しました。");

  put_file_of(d / "same path.mp4", 40, 1'600'002'000, 'w');
  put_file(d / "elsewhere" / "moved.mp4", 41, 1'600'002'100);
  put_file_of(d / "new.mp4", 42, 1'600'002'200, 'w');
  const std::vector<std::string> lines = scan(s);

  EXPECT_EQ(count_prefix(lines, "以前の情報を復元: "), 1u);
  EXPECT_EQ(lines.back(), "■ スキャン終了！ 新規追加: 3件");
  const json back = video_at(s, d / "elsewhere" / "moved.mp4");
  ASSERT_FALSE(back.is_null());
  EXPECT_EQ(back["tags"], moved_tags);
  EXPECT_EQ(back["star_count"], 5);
  for (const fs::path& fresh : {d / "same path.mp4", d / "new.mp4"}) {
    const json v = video_at(s, fresh);
    ASSERT_FALSE(v.is_null()) << fresh;
    EXPECT_EQ(v["tags"], "") << fresh;
    EXPECT_EQ(v["star_count"], 0) << fresh;
  }
  // The two entries no file took stay remembered for their own contents.
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM removed_videos", s.file("app.db")), "2");

  // The entry given back was made from a record whose content was known, so the new record
  // is known by it too: removed and back once more elsewhere, it is still found.
  fs::rename(d / "elsewhere" / "moved.mp4", s.scratch() / "away.mp4");
  clean(s);
  move_file(s.scratch() / "away.mp4", d / "again" / "moved.mp4");
  EXPECT_EQ(count_prefix(scan(s), "以前の情報を復元: "), 1u);
  EXPECT_EQ(video_at(s, d / "again" / "moved.mp4")["tags"], moved_tags);
}

TEST(KeptWork, AnEntryWithoutContentIsGivenBackAtItsOwnPathOnly) {
  // No metadata refresh ran: the record's content was never read before its file went, as
  // for every entry an earlier version made.
  ServerUnderTest s;
  const fs::path d = s.scratch() / "D";
  put_file(d / "a.mp4", 43, 1'600'002'300);
  list_folders(s, {d});
  scan(s);
  tag_all(s);
  const json tags = video_at(s, d / "a.mp4")["tags"];
  move_file(d / "a.mp4", s.scratch() / "a.mp4");
  clean(s);

  move_file(s.scratch() / "a.mp4", d / "renamed.mp4");
  EXPECT_EQ(count_prefix(scan(s), "以前の情報を復元: "), 0u);
  EXPECT_EQ(video_at(s, d / "renamed.mp4")["tags"], "");
  ASSERT_EQ(s.post_json("/api/videos/reset_registration",
                        R"({"video_ids":[)" + std::to_string(video_at(s, d / "renamed.mp4")["id"].get<long>()) + "]}")
                ->status,
            200);
  move_file(d / "renamed.mp4", d / "a.mp4");
  EXPECT_EQ(count_prefix(scan(s), "以前の情報を復元: "), 1u);
  EXPECT_EQ(video_at(s, d / "a.mp4")["tags"], tags);
}

TEST(KeptWork, AMovedRecordFollowsOnlyItsOwnContent) {
  ServerUnderTest s;
  const fs::path v = s.scratch() / "V";
  put_file(v / "x.mp4", 50, 1'600'003'000);
  put_file(v / "y.mp4", 51, 1'600'003'100);
  list_folders(s, {v});
  scan(s);
  refresh(s);
  tag_all(s);
  const json x = video_at(s, v / "x.mp4"), y = video_at(s, v / "y.mp4");

  move_file(v / "x.mp4", v / "deeper" / "x.mp4");
  fs::remove(v / "y.mp4");
  put_file_of(v / "y2.mp4", 51, 1'600'003'100, 'w');
  const std::vector<std::string> lines = scan(s);

  EXPECT_EQ(count_prefix(lines, "移動を検出: "), 1u);
  EXPECT_EQ(lines.back(), "■ スキャン終了！ 新規追加: 1件");
  const json moved = video_at(s, v / "deeper" / "x.mp4");
  EXPECT_EQ(moved["id"], x["id"]);
  EXPECT_EQ(moved["tags"], x["tags"]);
  // The look-alike is a new record; the record of the deleted file stays until a cleanup.
  EXPECT_EQ(video_at(s, v / "y2.mp4")["tags"], "");
  EXPECT_EQ(video_at(s, v / "y.mp4")["id"], y["id"]);
}

}  // namespace
}  // namespace kestrava::testing
