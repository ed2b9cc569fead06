// The import's preview and undo: what a preview reports without writing, that the import
// writes only what changes and keeps what it replaced, and that the undo puts it back once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/reply.h"
#include "exchange/exchange_routes.h"
#include "exchange_fixture.h"
#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using namespace std::string_literals;

using testing::add_video;
using testing::SqlRow;
using testing::stored;

Json import(std::string bytes) { return import_csv(testing::test_ctx(), Upload{"tags.csv", std::move(bytes)}); }
Json preview(std::string bytes) { return preview_import_csv(testing::test_ctx(), Upload{"tags.csv", std::move(bytes)}); }
Json undo() { return undo_import_csv(testing::test_ctx()); }

Json success(const std::string& message) { return Json::object({{"status", "success"}, {"message", Json(message)}}); }
const Json kNothing = error_reply("元に戻せる読み込みはありません。");

class ImportUndo : public ::testing::Test {
 protected:
  testing::TempWorkdir wd;
  std::vector<SqlRow> all() const { return testing::sql_rows("SELECT id, tags, star_count FROM videos ORDER BY id"); }
};

TEST_F(ImportUndo, PreviewCountsAndSamplesWithoutWriting) {
  add_video("/v/a.mp4", "old", 1);    // 1: tags change
  add_video("/v/b.mp4", "same", 2);   // 2: star changes (clamped), named twice
  add_video("/v/c.mp4", "same", 3);   // 3: unchanged once trimmed
  add_video("/v/d.mp4", "keep", 4);   // 4: not named
  testing::sql_exec("UPDATE videos SET tags = NULL, star_count = NULL WHERE id = 4");
  add_video("/v/e.mp4", "x", 0);      // 5: NULL stored, "" asked
  testing::sql_exec("UPDATE videos SET tags = NULL WHERE id = 5");
  const std::vector<SqlRow> before = all();
  const std::string text =
      "ID,Filename,Tags,Star Count\r\n"
      "1,a.mp4,new,\r\n"
      "2,b.mp4,same,1\r\n"
      "2,b.mp4,same,9\r\n"
      "3,c.mp4,\" same \",3\r\n"
      "5,e.mp4,,x\r\n"
      "77,gone.mp4,t,1\r\n"
      "abc,skip,t,1\r\n";
  const Json expected = Json::object({
      {"rows", 6},
      {"changes", 3},
      {"unchanged", 1},
      {"unknown", 1},
      {"sample", Json::array({
           Json::object({{"id", 1}, {"filename", "a.mp4"}, {"tags", Json::array({"old", "new"})},
                         {"star_count", Json::array({1, 1})}}),
           Json::object({{"id", 2}, {"filename", "b.mp4"}, {"tags", Json::array({"same", "same"})},
                         {"star_count", Json::array({2, 5})}}),
           Json::object({{"id", 5}, {"filename", "e.mp4"}, {"tags", Json::array({Json(), ""})},
                         {"star_count", Json::array({0, 0})}}),
       })},
  });
  EXPECT_EQ(to_reply_json(preview(text)), to_reply_json(expected));
  EXPECT_EQ(all(), before);
  EXPECT_EQ(undo(), kNothing);  // a preview keeps nothing to undo either
  // The preview refuses what the import refuses, with the same words.
  EXPECT_EQ(preview("id,Tags\n1,x\n"), import("id,Tags\n1,x\n"));
  EXPECT_EQ(preview("ID,Tags\n1,\xFF\n"), import("ID,Tags\n1,\xFF\n"));
  EXPECT_EQ(preview("ID,Tags\n1,a\rb\n"), import("ID,Tags\n1,a\rb\n"));
  EXPECT_EQ(all(), before);
}

TEST_F(ImportUndo, PreviewSampleHoldsTheFirstFiftyChanges) {
  std::string text = "ID,Tags\n";
  for (int i = 1; i <= 60; ++i) {
    add_video("/v/" + std::to_string(i) + ".mp4", "t", 0);
    text = text + std::to_string(61 - i) + ",u\n";  // named in descending order
  }
  const Json reply = preview(text);
  ASSERT_EQ(reply.find("changes")->as_int(), 60);
  const std::vector<Json>& sample = reply.find("sample")->items();
  ASSERT_EQ(sample.size(), 50u);
  EXPECT_EQ(sample.front().find("id")->as_int(), 1);
  EXPECT_EQ(sample.back().find("id")->as_int(), 50);
}

TEST_F(ImportUndo, ImportWritesOnlyChangesAndUndoPutsThemBackOnce) {
  add_video("/v/a.mp4", "old", 1);
  add_video("/v/b.mp4", "same", 2);
  add_video("/v/c.mp4", "x", 3);
  testing::sql_exec("UPDATE videos SET tags = NULL WHERE id = 3");
  const std::vector<SqlRow> before = all();
  testing::sql_exec(
      "CREATE TABLE written (id INTEGER);"
      "CREATE TRIGGER note_write AFTER UPDATE ON videos BEGIN INSERT INTO written VALUES (new.id); END;");

  // A text with U+0000 and doubled quotes is stored whole; the unchanged record is not written.
  EXPECT_EQ(import("ID,Tags,Star Count\n1,\"a\0b \"\"q\"\"\",4\n2,same,2\n3,,3\n99,z,1\n"s),
            success("3 件の動画情報を一括更新しました！"));
  EXPECT_EQ(all(), (std::vector<SqlRow>{{"1", "a\0b \"q\""s, "4"}, {"2", "same", "2"}, {"3", "", "3"}}));
  EXPECT_EQ(testing::sql_rows("SELECT id FROM written ORDER BY id"), (std::vector<SqlRow>{{"1"}, {"3"}}));

  EXPECT_EQ(undo(), success("2 件を元に戻しました"));
  EXPECT_EQ(all(), before);  // the NULL text is NULL again
  EXPECT_EQ(undo(), kNothing);
  EXPECT_EQ(all(), before);
}

TEST_F(ImportUndo, TheLastImportIsTheOneTakenBack) {
  add_video("/v/a.mp4", "old", 1);
  add_video("/v/b.mp4", "old", 1);
  EXPECT_EQ(import("ID,Tags\n1,first\n"), success("1 件の動画情報を一括更新しました！"));
  // A failed import changes nothing, the undo included.
  EXPECT_TRUE(import("ID,Tags\n2,x\n9223372036854775808,y\n").find("error"));
  EXPECT_EQ(import("ID,Tags\n2,second\n"), success("1 件の動画情報を一括更新しました！"));
  EXPECT_EQ(undo(), success("1 件を元に戻しました"));
  EXPECT_EQ(all(), (std::vector<SqlRow>{{"1", "first", "1"}, {"2", "old", "1"}}));
  // A video edited again after the import keeps that edit; the others are taken back.
  EXPECT_EQ(import("ID,Tags,Star Count\n1,third,2\n2,third,2\n"), success("2 件の動画情報を一括更新しました！"));
  testing::sql_exec("UPDATE videos SET star_count = 4 WHERE id = 2");
  Json partly = success("1 件を元に戻しました");
  partly.set("skipped", Json(1));
  EXPECT_EQ(undo(), partly);
  EXPECT_EQ(all(), (std::vector<SqlRow>{{"1", "first", "1"}, {"2", "third", "4"}}));
  // An import that changes nothing leaves nothing to take back.
  EXPECT_EQ(import("ID,Tags\n1,first\n"), success("1 件の動画情報を一括更新しました！"));
  EXPECT_EQ(undo(), kNothing);
}

}  // namespace
}  // namespace kestrava
