// The import handler: encodings, the header, the rules per record, and that a failure
// stores nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <variant>
#include <vector>

#include "common/reply.h"
#include "exchange/exchange_routes.h"
#include "exchange_fixture.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::add_video;
using testing::stored;

const char* const kFormatError = "CSVフォーマットが不正です。出力したCSVをそのまま使用してください。";
const char* const kEncodingError = "CSVの文字コードが認識できません。UTF-8で保存してください。";

Json import(std::string bytes) { return import_csv(testing::test_ctx(), Upload{"tags.csv", std::move(bytes)}); }

Json updated(int count) {
  return Json::object({{"status", "success"},
                       {"message", Json(std::to_string(count) + " 件の動画情報を一括更新しました！")}});
}

std::string export_bytes() { return std::get<BytesReply>(export_csv(testing::test_ctx())).body; }

class Import : public ::testing::Test {
 protected:
  testing::TempWorkdir wd;
};

TEST_F(Import, UnchangedExportCountsEveryRowAndOnlyTrimsTags) {
  const std::int64_t ids[] = {add_video("/v/a.mp4", " spaced , tags\u3000", 3),
                              add_video("/v/b,c.mp4", "x, y", 5),
                              add_video("/v/hidden.mp4", "h", 1, "ignored"),
                              add_video("/v/none.mp4", "", 0)};
  EXPECT_EQ(import(export_bytes()), updated(4));
  EXPECT_EQ(stored(ids[0]).tags, "spaced , tags");
  EXPECT_EQ(stored(ids[0]).star_count, 3);
  EXPECT_EQ(stored(ids[1]).tags, "x, y");
  EXPECT_EQ(stored(ids[1]).star_count, 5);
  EXPECT_EQ(stored(ids[2]).tags, "h");
  EXPECT_EQ(stored(ids[3]).tags, "");
}

TEST_F(Import, UnusableHeaderIsTheFormatError) {
  const std::int64_t ids[] = {add_video("/v/a.mp4", "keep", 2)};
  const std::string id = std::to_string(ids[0]);
  for (const std::string& text : std::vector<std::string>{"", std::string("\xEF\xBB\xBF"), "\r\nID,Tags\r\n" + id + ",x\r\n",
                                  "\nID,Tags\n", "id,Tags\n" + id + ",x\n", " ID,Tags\n" + id + ",x\n",
                                  "ID,Tags \n" + id + ",x\n", "ID\n" + id + "\n", "Tags,Star Count\n",
                                  "\xEF\xBB\xBF\xEF\xBB\xBFID,Tags\n",
                                  "ID,Ta\rgs\n" + id + ",x\n"}) {  // malformed header text
    EXPECT_EQ(import(text), error_reply(kFormatError)) << text;
  }
  EXPECT_EQ(stored(ids[0]).tags, "keep");
}

TEST_F(Import, HeaderAloneAndColumnsInAnyOrder) {
  const std::int64_t ids[] = {add_video("/v/a.mp4", "old", 2)};
  EXPECT_EQ(import("ID,Filename,File Path,Tags,Star Count\r\n"), updated(0));
  // Star Count first, an unknown column, ID last; no line end after the last record.
  EXPECT_EQ(import("Star Count,Note,Tags,ID\n4,n,\" new \"," + std::to_string(ids[0])), updated(1));
  EXPECT_EQ(stored(ids[0]).tags, "new");
  EXPECT_EQ(stored(ids[0]).star_count, 4);
}

TEST_F(Import, RulesPerRecord) {
  for (int i = 1; i <= 8; ++i) ASSERT_EQ(add_video("/v/" + std::to_string(i) + ".mp4", "t", 2), i);
  const std::string text =
      "ID,Tags,Star Count\r\n"
      " 7 ,seven,9\r\n"        // spaces around the id; star clamped to 5
      "1,one,-2\r\n"           // clamped to 0
      "2,two,\r\n"             // empty star: unchanged, still counted
      "3,three,3.5\r\n"        // star that doesn't parse: unchanged
      "４,four,99999999999999999999\r\n"  // full-width digit; a star beyond 64 bits still clamps
      "5,,-99999999999999999999\r\n"     // empty Tags clears
      "6,six\r\n"              // no star field: star unchanged
      "abc,skip,1\r\n"         // ids that don't parse pass over the record
      "7.0,skip,1\r\n"
      "\r\n"                   // no fields
      "8\r\n"                  // no Tags field
      "999,nobody,1\r\n"       // no such video
      "8,first,4\r\n"          // an id twice: counted twice, the later tags win,
      "8,second,x\r\n";        // and the earlier star stays when the later doesn't parse
  EXPECT_EQ(import(text), updated(9));
  struct Expect {
    std::int64_t id;
    const char* tags;
    std::int64_t stars;
  } expected[] = {{7, "seven", 5}, {1, "one", 0}, {2, "two", 2}, {3, "three", 2},
                  {4, "four", 5},  {5, "", 0},    {6, "six", 2}, {8, "second", 4}};
  for (const auto& e : expected) {
    EXPECT_EQ(stored(e.id).tags, e.tags) << e.id;
    EXPECT_EQ(stored(e.id).star_count, e.stars) << e.id;
  }
}

TEST_F(Import, WithoutStarColumnOnlyTagsChange) {
  const std::int64_t ids[] = {add_video("/v/a.mp4", "old", 3)};
  EXPECT_EQ(import("Tags,ID\nnew tag," + std::to_string(ids[0]) + "\n"), updated(1));
  EXPECT_EQ(stored(ids[0]).tags, "new tag");
  EXPECT_EQ(stored(ids[0]).star_count, 3);
}

TEST_F(Import, FailureAfterTheHeaderStoresNothing) {
  const std::int64_t ids[] = {add_video("/v/a.mp4", "old", 1), add_video("/v/b.mp4", "old", 1)};
  const std::string good = "ID,Tags,Star Count\r\n1,new,5\r\n";
  struct Case {
    std::string text, error;
  } cases[] = {
      {good + "9223372036854775808,x,1\r\n2,new,5\r\n",
       "ID out of the 64-bit integer range at line 3: 9223372036854775808"},
      {good + "-9223372036854775809,x\r\n", "ID out of the 64-bit integer range at line 3: -9223372036854775809"},
      {good + "2,new\rx,5\r\n", "malformed CSV: CR without LF at line 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(import(c.text), error_reply("エラーが発生しました: " + c.error));
    for (auto id : ids) {
      EXPECT_EQ(stored(id).tags, "old");
      EXPECT_EQ(stored(id).star_count, 1);
    }
  }
  // The largest id itself is no failure, and an out-of-range id in a record that is passed
  // over anyway (no Tags field) is none either.
  EXPECT_EQ(import(good + "9223372036854775807,x\r\n99999999999999999999\r\n"), updated(1));
}

TEST_F(Import, DatabaseFailureIsTheErrorReply) {
  add_video("/v/a.mp4", "old", 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(wd.file("app.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE videos RENAME TO elsewhere", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const Json reply = import("ID,Tags\n1,new\n");
  ASSERT_TRUE(reply.find("error")) << to_reply_json(reply);
  EXPECT_EQ(reply.find("error")->as_string().rfind("エラーが発生しました: ", 0), 0u);
}

TEST_F(Import, Encodings) {
  const std::int64_t ids[] = {add_video("/v/a.mp4", "old", 1)};
  const std::string id = std::to_string(ids[0]);
  // Shift_JIS: kanji, kana, half-width katakana, and a backslash that stays one.
  EXPECT_EQ(import("ID,Tags\r\n" + id + ",\x93\xFA\x96\x7B\x8C\xEA/\x83\x5E\x83\x4F,\xB6\xC5\\\r\n"),
            Json::object({{"status", "success"}, {"message", "1 件の動画情報を一括更新しました！"}}));
  EXPECT_EQ(stored(ids[0]).tags, "日本語/タグ");
  // A quoted field keeps its comma, so the second field holds both parts.
  EXPECT_EQ(import("ID,Tags\r\n" + id + ",\"\x93\xFA\x96\x7B\x8C\xEA,\xB6\xC5\\\"\r\n"), updated(1));
  EXPECT_EQ(stored(ids[0]).tags, "日本語,ｶﾅ\\");
  // Read before it is decoded: a full-width id (４), a doubled quote and text after the closing
  // quote, a star in full-width digits (３), and an id beyond 64 bits named in decoded form.
  const std::int64_t four[] = {add_video("/v/b.mp4", "", 0), add_video("/v/c.mp4", "", 0), add_video("/v/d.mp4", "", 0)};
  ASSERT_EQ(four[2], 4);
  EXPECT_EQ(import("ID,Tags,Star Count\r\n\x82\x53,\"\x83\x5E\"\"\x83\x4F\"\xB6,\x82\x52\r\n"), updated(1));
  EXPECT_EQ(stored(4).tags, "タ\"グｶ");
  EXPECT_EQ(stored(4).star_count, 3);
  EXPECT_EQ(import("ID,Tags\r\n\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58"
                   "\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58,\xB6\r\n"),
            error_reply("エラーが発生しました: ID out of the 64-bit integer range at line 2: ９９９９９９９９９９９９９９９９９９９９"));
  // UTF-8 with its byte order mark.
  EXPECT_EQ(import("\xEF\xBB\xBFID,Tags\n" + id + ",ユニ\n"), updated(1));
  EXPECT_EQ(stored(ids[0]).tags, "ユニ");
  // A circled digit exists only in code page 932; stray bytes in neither encoding.
  for (const std::string& text : std::vector<std::string>{"ID,Tags\r\n" + id + ",\x87\x40\r\n", "ID,Tags\r\n" + id + ",\xFF\r\n",
                                  "ID,Tags\r\n" + id + ",\x88\r\n"}) {
    EXPECT_EQ(import(text), error_reply(kEncodingError));
  }
  EXPECT_EQ(stored(ids[0]).tags, "ユニ");
}

}  // namespace
}  // namespace kestrava
