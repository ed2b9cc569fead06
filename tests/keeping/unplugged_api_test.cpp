// A drive that was not plugged in during a cleanup: the preview says so, keep_unreachable
// spares its records, and when a cleanup did remove them a later scan gives them back.
#include "keeping/keeping_support.h"

#include "support/raw_sql.h"

namespace kestrava::testing {
namespace {

TEST(KeptWork, UnpluggedFolderIsSparedOrRememberedAndPluggingBackRestoresTagsAndStars) {
  ServerUnderTest s;
  const fs::path d = s.scratch() / "D", e = s.scratch() / "E";
  put_file(d / "a.mp4", 30, 1'600'001'000);
  put_file(d / "sub" / "b.mp4", 31, 1'600'001'100);
  put_file(e / "gone.mp4", 32, 1'600'001'200);
  list_folders(s, {d, e});
  scan(s);
  refresh(s);  // the files' contents are known from here on
  for (const json& v : videos(s)) {
    const std::string id = std::to_string(v["id"].get<long>());
    ASSERT_EQ(s.post_json("/api/videos/" + id + "/tags", R"({"tags":"好き, t)" + id + R"("})")->status, 200);
    ASSERT_EQ(s.post_json("/api/videos/" + id + "/stars", R"({"star_count":5})")->status, 200);
    ASSERT_EQ(s.get("/api/play/" + id)->status, 200);
  }
  const json before = videos(s);

  fs::rename(d, s.scratch() / "D.unplugged");
  fs::remove(e / "gone.mp4");
  const json preview = json::parse(s.get("/api/clean-ghosts/preview")->body);
  EXPECT_EQ(preview, json::parse(R"({"missing": 3, "unreachable": 2, "folders": [)"
                                 R"({"folder": )" + json(d.string()).dump() +
                                 R"(, "reachable": false, "missing": 2, "reason": "not_found", "unreadable": 0},)"
                                 R"({"folder": )" + json(e.string()).dump() +
                                 R"(, "reachable": true, "missing": 1, "reason": null, "unreadable": 0}]})"));

  // Sparing the unreachable folder: only the file that is really gone goes.
  EXPECT_EQ(clean(s, "?keep_unreachable=true").back(), "■ 整理完了！存在しない 1 件の動画をDBから削除しました。");
  EXPECT_EQ(videos(s).size(), 2u);
  EXPECT_EQ(s.get("/api/clean-ghosts?keep_unreachable=maybe")->status, 422);
  // The cleanup as it always was removes them too, and remembers them.
  EXPECT_EQ(clean(s).back(), "■ 整理完了！存在しない 2 件の動画をDBから削除しました。");
  EXPECT_TRUE(videos(s).empty());
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM removed_videos", s.file("app.db")), "3");

  // Plugged in again, with one file renamed meanwhile: found by its path, or by its size, time
  // and content.
  fs::rename(s.scratch() / "D.unplugged", d);
  fs::rename(d / "sub" / "b.mp4", d / "sub" / "b2.mp4");
  const std::vector<std::string> lines = scan(s);
  EXPECT_EQ(count_prefix(lines, "以前の情報を復元: "), 2u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "以前の情報を復元: " + (d / "a.mp4").string()), lines.end());
  EXPECT_EQ(lines.back(), "■ スキャン終了！ 新規追加: 2件");
  const std::pair<fs::path, fs::path> kept[] = {{d / "a.mp4", d / "a.mp4"}, {d / "sub" / "b.mp4", d / "sub" / "b2.mp4"}};
  for (const auto& [old_path, new_path] : kept) {
    json old_v;
    for (const auto& v : before)
      if (v["file_path"] == old_path.string()) old_v = v;
    const json now = video_at(s, new_path);
    ASSERT_FALSE(now.is_null()) << new_path;
    EXPECT_EQ(now["tags"], old_v["tags"]);
    EXPECT_EQ(now["star_count"], 5);
    EXPECT_EQ(now["play_count"], 1);
    EXPECT_EQ(now["last_accessed"], old_v["last_accessed"]);
  }
  // The entries given back are gone; the one of the file really deleted stays.
  EXPECT_EQ(sql_text("SELECT file_path FROM removed_videos", s.file("app.db")), (e / "gone.mp4").string());

  // Unregistering is forgetting: nothing is remembered.
  ASSERT_EQ(s.post_json("/api/videos/reset_registration", R"({"video_ids":[)" +
                        std::to_string(video_at(s, d / "a.mp4")["id"].get<long>()) + "]}")->status, 200);
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM removed_videos", s.file("app.db")), "1");
}

}  // namespace
}  // namespace kestrava::testing
