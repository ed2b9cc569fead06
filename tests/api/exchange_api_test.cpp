// The CSV exchange and the backup through the real program: what the downloads carry on the
// wire (media type, attachment name, bytes) and an upload saved the way a spreadsheet saves.
#include <gtest/gtest.h>

#include <iconv.h>

#include <regex>
#include <string>

#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

void add_two_videos(const ServerUnderTest& s) {
  sql_exec("INSERT INTO videos (id, filename, file_path, tags, star_count, comment3) VALUES "
           "(1, 'a.mp4', 'C:\\v\\a.mp4', 'old', 1, ''), (2, 'b,c.mp4', 'C:\\v\\b,c.mp4', 'x, y', 5, 'ignored')",
           s.file("app.db"));
}

TEST(ExchangeApi, DownloadsCarryTheirTypeNameAndBytes) {
  ServerUnderTest s;
  add_two_videos(s);

  auto csv = s.get("/api/export-csv");
  ASSERT_TRUE(csv);
  EXPECT_EQ(csv->status, 200);
  EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv");
  EXPECT_TRUE(std::regex_match(csv->get_header_value("Content-Disposition"),
                               std::regex(R"(attachment; filename="Kestrava_Tags_\d{8}_\d{6}\.csv")")))
      << csv->get_header_value("Content-Disposition");
  EXPECT_EQ(csv->body,
            "\xEF\xBB\xBF"
            "ID,Filename,File Path,Tags,Star Count\r\n"
            "1,a.mp4,C:\\v\\a.mp4,old,1\r\n"
            "2,\"b,c.mp4\",\"C:\\v\\b,c.mp4\",\"x, y\",5\r\n");

  auto db = s.get("/api/backup-db");
  ASSERT_TRUE(db);
  EXPECT_EQ(db->status, 200);
  EXPECT_EQ(db->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_TRUE(std::regex_search(db->get_header_value("Content-Disposition"),
                                std::regex(R"(^attachment;.*filename="?Kestrava_backup_\d{8}_\d{6}\.db)")))
      << db->get_header_value("Content-Disposition");
  EXPECT_EQ(db->body, read_file(s.file("app.db")));
}

TEST(ExchangeApi, ImportsASpreadsheetsShiftJisFileAndRefusesAFormWithoutIt) {
  ServerUnderTest s;
  add_two_videos(s);

  // No "file" part: refused before the handler, nothing changes.
  httplib::MultipartFormDataItems other = {{"upload", "ID,Tags\r\n1,new\r\n", "t.csv", "text/csv"}};
  auto refused = s.client().Post("/api/import-csv", other);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422);
  EXPECT_EQ(sql_text("SELECT tags FROM videos WHERE id = 1", s.file("app.db")), "old");

  // As a spreadsheet saves it in Shift_JIS: no BOM, CR LF, quotes only where a comma stands;
  // "アニメ, 実写〜" and half-width "ｶﾅ" as the C library's iconv writes them.
  const std::string sjis =
      "ID,Filename,File Path,Tags,Star Count\r\n"
      "1,a.mp4,C:\\v\\a.mp4,\"\x83\x41\x83\x6A\x83\x81, \x8E\xC0\x8E\xCA\x81\x60\",7\r\n"
      "2,\"b,c.mp4\",\"C:\\v\\b,c.mp4\",\xB6\xC5 ,\r\n";
  auto r = s.post_file("/api/import-csv", "file", "Tags.csv", sjis);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(r->body, R"({"status":"success","message":"2 件の動画情報を一括更新しました！"})");
  EXPECT_EQ(sql_rows("SELECT tags, star_count FROM videos ORDER BY id", s.file("app.db")),
            (std::vector<SqlRow>{{"アニメ, 実写〜", "5"}, {"ｶﾅ", "5"}}));
}

// `utf8` converted to code page 932 by the C library, as Excel writes "CSV (コンマ区切り)".
std::string code_page_932(const std::string& utf8) {
  iconv_t cd = ::iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 2, '\0');
  char* in_p = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* out_p = out.data();
  std::size_t out_left = out.size();
  const bool ok = ::iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<std::size_t>(-1);
  ::iconv_close(cd);
  if (!ok) return {};
  out.resize(out.size() - out_left);
  return out;
}

TEST(ExchangeApi, AnExportResavedInCodePage932KeepsItsTagsExactly) {
  ServerUnderTest s;
  sql_exec("INSERT INTO videos (id, filename, file_path, tags, star_count) VALUES "
           "(1, 'a.mp4', 'C:\\v\\a.mp4', '実写～, 第１話－前編', 1), "
           "(2, 'b.mp4', 'C:\\v\\b.mp4', 'A∥B, ￠￡￢', 2), "
           "(3, 'c.mp4', 'C:\\v\\c.mp4', '波～', 3)",
           s.file("app.db"));
  std::string csv = s.get("/api/export-csv")->body;
  ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF"));
  csv.erase(0, 3);  // code page 932 has no byte order mark
  // The user edits one row's tags in the spreadsheet: that row's text is taken as decoded.
  const std::string edited = std::regex_replace(csv, std::regex("波～,3"), "波～ 新,3");
  ASSERT_NE(edited, csv);
  const std::string saved = code_page_932(edited);
  ASSERT_FALSE(saved.empty()) << "the C library has no CP932 conversion";
  ASSERT_NE(saved.find("\x81\x60"), std::string::npos);  // ～ as code page 932 writes it

  auto r = s.post_file("/api/import-csv", "file", "Kestrava_Tags.csv", saved);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"status":"success","message":"3 件の動画情報を一括更新しました！"})");
  EXPECT_EQ(sql_rows("SELECT tags, star_count FROM videos ORDER BY id", s.file("app.db")),
            (std::vector<SqlRow>{{"実写～, 第１話－前編", "1"}, {"A∥B, ￠￡￢", "2"}, {"波〜 新", "3"}}));
}

TEST(ExchangeApi, PreviewThenImportThenUndo) {
  ServerUnderTest s;
  add_two_videos(s);
  const std::string file = "ID,Tags,Star Count\r\n1,new,3\r\n2,\"x, y\",5\r\n9,nobody,1\r\n";
  const auto tags_and_stars = [&] { return sql_rows("SELECT tags, star_count FROM videos ORDER BY id", s.file("app.db")); };
  const std::vector<SqlRow> before = tags_and_stars();

  auto nothing = s.post("/api/import-csv/undo", "", "application/json");
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->body, R"({"error":"元に戻せる読み込みはありません。"})");

  // The preview takes the same upload behind the same gate: no "file" part is refused.
  httplib::MultipartFormDataItems other = {{"upload", file, "t.csv", "text/csv"}};
  auto refused = s.client().Post("/api/import-csv/preview", other);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422);
  auto bad = s.post_file("/api/import-csv/preview", "file", "t.csv", "Tags\r\nx\r\n");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->body, R"({"error":"CSVフォーマットが不正です。出力したCSVをそのまま使用してください。"})");

  auto preview = s.post_file("/api/import-csv/preview", "file", "t.csv", file);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->status, 200);
  EXPECT_EQ(preview->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(preview->body,
            R"({"rows":3,"changes":1,"unchanged":1,"unknown":1,)"
            R"("sample":[{"id":1,"filename":"a.mp4","tags":["old","new"],"star_count":[1,3]}]})");
  EXPECT_EQ(tags_and_stars(), before);

  auto imported = s.post_file("/api/import-csv", "file", "t.csv", file);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->body, R"({"status":"success","message":"2 件の動画情報を一括更新しました！"})");
  EXPECT_EQ(tags_and_stars(), (std::vector<SqlRow>{{"new", "3"}, {"x, y", "5"}}));

  auto undone = s.post("/api/import-csv/undo", "", "application/json");
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->status, 200);
  EXPECT_EQ(undone->body, R"({"status":"success","message":"1 件を元に戻しました"})");
  EXPECT_EQ(tags_and_stars(), before);
}

}  // namespace
}  // namespace kestrava::testing
