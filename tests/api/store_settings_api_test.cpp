// The database file and the settings through the real program: a file whose tables another
// program made with the same declarations opens unchanged and lists in the exact JSON form,
// and the settings routes store exactly what the page sent (defaults of the body included).
#include <gtest/gtest.h>

#include <string>

#include "support/raw_sql.h"
#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

// The declarations as another tool writes them: other white space, `key` unquoted, the
// indexes in another order. Rows hold what only other programs write: NULLs, an integer in a
// FLOAT column, a time without fraction.
constexpr const char* kOtherProgramsFile =
    "CREATE TABLE videos (\n\tid INTEGER NOT NULL, \n\tfilename VARCHAR, \n\tfile_path VARCHAR, "
    "\n\thas_thumbnail BOOLEAN, \n\ttags VARCHAR, \n\tstar_count INTEGER, \n\tscore INTEGER, "
    "\n\tplay_count INTEGER, \n\tfile_size FLOAT, \n\tduration FLOAT, \n\tadded_at DATETIME, "
    "\n\tlast_accessed DATETIME, \n\tfile_mtime DATETIME, \n\tcomment1 VARCHAR, \n\tcomment2 VARCHAR, "
    "\n\tcomment3 VARCHAR, \n\tPRIMARY KEY (id)\n);"
    "CREATE UNIQUE INDEX ix_videos_file_path ON videos (file_path);"
    "CREATE INDEX ix_videos_id ON videos (id);"
    "CREATE INDEX ix_videos_filename ON videos (filename);"
    "CREATE TABLE settings (id INTEGER NOT NULL, key VARCHAR, value VARCHAR, PRIMARY KEY (id));"
    "CREATE UNIQUE INDEX ix_settings_key ON settings (key);"
    "CREATE INDEX ix_settings_id ON settings (id);"
    "INSERT INTO videos VALUES (2, '夏.mp4', 'C:\\V\\夏.mp4', 1, 'a/b', 4, 0, 3, 512, 61.5, "
    "'2024-01-02 03:04:05', '2024-01-02 12:34:56.500000', '2024-01-02 12:00:00.000000', '', '', '');"
    "INSERT INTO videos (id, file_path, comment3) VALUES (3, 'hidden', 'ignored'), (4, 'unmarked', NULL);"
    "INSERT INTO settings (key, value) VALUES ('THUMB_SIZE', ' ３２０ ');";

TEST(StoreApi, AFileMadeByAnotherProgramOpensUnchangedAndLists) {
  ServerUnderTest s(ServerUnderTest::later);
  sql_exec(kOtherProgramsFile, s.file("app.db"));
  const auto schema = sql_rows("SELECT sql FROM sqlite_master ORDER BY name", s.file("app.db"));
  s.start();

  EXPECT_EQ(s.get("/api/videos")->body,
            R"([{"id":2,"filename":"夏.mp4","file_path":"C:\\V\\夏.mp4","has_thumbnail":true,"tags":"a/b",)"
            R"("star_count":4,"score":0,"play_count":3,"file_size":512.0,"duration":61.5,)"
            R"("added_at":"2024-01-02T03:04:05","last_accessed":"2024-01-02T12:34:56.500000",)"
            R"("file_mtime":"2024-01-02T12:00:00","comment1":"","comment2":"","comment3":""}])");
  EXPECT_EQ(s.get("/api/videos?show_ignored=False")->body, s.get("/api/videos")->body);
  const std::string hidden = s.get("/api/videos?show_ignored=on")->body;
  EXPECT_TRUE(hidden.starts_with(R"([{"id":3,"filename":null,"file_path":"hidden","has_thumbnail":null,)")) << hidden;
  EXPECT_EQ(hidden.find("\"id\":4"), std::string::npos);
  EXPECT_EQ(s.get("/api/settings")->body, R"({"video_dir":"C:\\Videos","thumb_size":320})");

  // The two tables stay as they were; the memory of removed records is a table added beside.
  EXPECT_EQ(sql_rows("SELECT sql FROM sqlite_master WHERE tbl_name != 'removed_videos' ORDER BY name", s.file("app.db")),
            schema);
}

TEST(SettingsApi, SavesStoreExactlyWhatWasSent) {
  ServerUnderTest s;
  const std::string db = s.file("app.db");
  auto stored = [&](const char* key) {
    return sql_text(std::string("SELECT value FROM settings WHERE key = '") + key + "'", db);
  };

  ASSERT_EQ(s.post_json("/api/settings", R"({"video_dir":" D:\\a ,\r\n'E:\\b'","thumb_size":320})")->status, 200);
  EXPECT_EQ(stored("THUMB_SIZE"), "320");
  // Without thumb_size the body's default replaces the earlier width.
  EXPECT_EQ(s.post_json("/api/settings", R"({"video_dir":"","extra":1})")->body,
            R"({"status":"success","message":"保存しました"})");
  EXPECT_EQ(stored("VIDEO_DIR"), "");
  EXPECT_EQ(stored("THUMB_SIZE"), "640");
  EXPECT_EQ(s.get("/api/settings")->body, R"({"video_dir":"","thumb_size":640})");

  // The width is stored digit for digit, whatever its size; one beyond 64 bits reads as 640.
  const struct {
    const char* sent;
    const char* stored;
    const char* replied;
  } widths[] = {
      {"99999999999999999999", "99999999999999999999", "640"},
      {"-99999999999999999999", "-99999999999999999999", "640"},
      {"320.0", "320", "320"},
      {"-0", "0", "0"},
  };
  for (const auto& w : widths) {
    ASSERT_EQ(s.post_json("/api/settings", std::string(R"({"video_dir":"","thumb_size":)") + w.sent + "}")->status, 200)
        << w.sent;
    EXPECT_EQ(stored("THUMB_SIZE"), w.stored) << w.sent;
    EXPECT_EQ(s.get("/api/settings")->body, std::string(R"({"video_dir":"","thumb_size":)") + w.replied + "}") << w.sent;
  }
  EXPECT_EQ(s.post_json("/api/settings", R"({"video_dir":"","thumb_size":1.5})")->status, 422);

  const struct {
    const char* sent;
    const char* stored;
    const char* replied;
  } prefs[] = {
      {R"({})", "{}", "{}"},
      {R"({"z":{"b":[],"a":{}},"n":[1E2,1e16,1e-5,-0.0,-0,123456789012345678901234567890],"z":null})",
       R"({"z": null, "n": [100.0, 1e+16, 1e-05, -0.0, 0, 123456789012345678901234567890]})",
       R"({"z":null,"n":[100.0,1e+16,1e-05,-0.0,0,123456789012345678901234567890]})"},
      {R"({"名":"é\"\\/\n\t😀\u007f"})", R"({"\u540d": "\u00e9\"\\/\n\t\ud83d\ude00\u007f"})",
       "{\"名\":\"é\\\"\\\\/\\n\\t😀\x7f\"}"},
  };
  for (const auto& p : prefs) {
    ASSERT_EQ(s.post_json("/api/ui-settings", std::string(R"({"ui_state":)") + p.sent + "}")->body,
              R"({"status":"success"})")
        << p.sent;
    EXPECT_EQ(stored("UI_PREFERENCES"), p.stored) << p.sent;
    EXPECT_EQ(s.get("/api/ui-settings")->body, p.replied) << p.sent;
  }
  EXPECT_EQ(sql_text("SELECT count(*) FROM settings", db), "3");
}

}  // namespace
}  // namespace kestrava::testing
