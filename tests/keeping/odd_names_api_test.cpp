// File names that are not UTF-8 (any bytes make a name on Linux): the catalogue keeps the
// exact bytes, so the file still plays, and every text made from them is valid UTF-8, so
// the export imports again.
#include "keeping/keeping_support.h"

#include "common/utf8.h"
#include "support/raw_sql.h"

namespace kestrava::testing {
namespace {

TEST(KeptWork, NamesThatAreNotUtf8ScanListExportImportPlayAndTag) {
  ServerUnderTest s;
  const fs::path v = s.scratch() / "V";
  const std::string folder = "sub\xE9";                // Latin-1 "é"
  const std::string name = "bad\xFF\xFE name.mp4";     // no UTF-8 at all
  const fs::path file = v / folder / name;
  put_file(file, 40, 1'600'002'000);
  list_folders(s, {v});
  scan(s);

  // The listing shows U+FFFD; the stored path is the file's own bytes.
  const auto listing = s.get("/api/videos");
  ASSERT_TRUE(is_valid_utf8(listing->body));
  const json listed = json::parse(listing->body);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["filename"], "bad\xEF\xBF\xBD\xEF\xBF\xBD name.mp4");
  const std::string id = std::to_string(listed[0]["id"].get<long>());
  EXPECT_EQ(sql_text("SELECT file_path FROM videos", s.file("app.db")), file.string());

  // Tags, then the export: valid UTF-8 that imports, matched by id.
  ASSERT_EQ(s.post_json("/api/videos/" + id + "/tags", R"({"tags":"一, 二"})")->status, 200);
  const std::string exported = s.get("/api/export-csv")->body;
  EXPECT_TRUE(is_valid_utf8(exported));
  EXPECT_NE(exported.find("\xEF\xBF\xBD\xEF\xBF\xBD name.mp4"), std::string::npos);
  ASSERT_EQ(s.post_json("/api/videos/" + id + "/tags", R"({"tags":""})")->status, 200);
  const auto imported = s.post_file("/api/import-csv", "file", "tags.csv", exported);
  EXPECT_EQ(json::parse(imported->body), json::parse(R"({"status":"success","message":"1 件の動画情報を一括更新しました！"})"));
  EXPECT_EQ(json::parse(s.get("/api/videos")->body)[0]["tags"], "一, 二");

  // Play, reveal: the program is given the exact bytes.
  ASSERT_EQ(json::parse(s.get("/api/play/" + id)->body)["status"], "playing");
  ASSERT_TRUE(s.wait_for_xdg_open_calls(2, std::chrono::seconds(5)));  // the file and the browser
  const std::vector<std::string> calls = s.xdg_open_calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), file.string()), calls.end());
  // A playlist is UTF-8 text: the odd path goes in as a file URI of its bytes.
  ASSERT_EQ(s.post_json("/api/play_multiple", R"({"video_ids":[)" + id + "]}")->status, 200);
  const std::string playlist = read_file(s.file("temp_playlist.m3u8"));
  EXPECT_TRUE(is_valid_utf8(playlist));
  EXPECT_NE(playlist.find("/sub%E9/bad%FF%FE%20name.mp4"), std::string::npos) << playlist;

  // Folder tags: the folder's name with U+FFFD.
  run_task(s, "/api/videos/add_folder_tags", "■ ");
  EXPECT_EQ(json::parse(s.get("/api/videos")->body)[0]["tags"], "一, 二, フォルダ/sub\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8(sql_text("SELECT tags FROM videos", s.file("app.db"))));

  // A log line naming it (a move) is valid UTF-8 on standard output too.
  move_file(file, v / folder / ("moved \xFF.mp4"));
  const std::vector<std::string> lines = scan(s);
  EXPECT_EQ(count_prefix(lines, "移動を検出: "), 1u);
  EXPECT_TRUE(is_valid_utf8(s.output()));
  EXPECT_EQ(sql_text("SELECT file_path FROM videos", s.file("app.db")), (v / folder / "moved \xFF.mp4").string());

  // Delete removes the real file.
  ASSERT_EQ(s.post_json("/api/videos/delete", R"({"video_ids":[)" + id + "]}")->status, 200);
  EXPECT_FALSE(fs::exists(v / folder / "moved \xFF.mp4"));
}

}  // namespace
}  // namespace kestrava::testing
