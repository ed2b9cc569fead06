// The tables kept beside videos and settings: their declarations in the file, and the one
// helper every such table is described to (shown on a small table of the shape the next ones take).
#include <gtest/gtest.h>

#include <stdexcept>

#include "store/side_table.h"
#include "store/unit_of_work.h"
#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::sql_exec;
using testing::sql_rows;
using testing::sql_text;
using testing::SqlRow;
using testing::TempWorkdir;

struct View {
  std::int64_t video_id = 0;
  std::optional<double> position;
  std::optional<std::int64_t> watch_count;
  std::optional<std::string> last_watched;  // stored form
};

const SideTable<View>& views_table() {
  static const SideTable<View> table({
      .name = "views",
      .columns = {side_column<&View::video_id>("video_id", kNotNull),
                  // Only to show a fallback at work.
                  with_video_fallback<&VideoRow::duration>(side_column<&View::position>("position")),
                  side_column<&View::watch_count>("watch_count"),
                  side_column<&View::last_watched>("last_watched", Storage::datetime)},
      .key = KeyDeclared::after_columns,
      .join = by_video_id("video_id"),
      .indexes = "CREATE INDEX ix_views_count ON views (watch_count);",
  });
  return table;
}

View view(std::int64_t id, std::optional<double> position, std::int64_t count) {
  return View{id, position, count, "2024-05-01 12:00:00.000000"};
}

// "id:position:count " for each row.
std::string text_of(const std::vector<View>& rows) {
  std::string out;
  for (const View& v : rows) {
    out += std::to_string(v.video_id) + ":" + (v.position ? std::to_string(static_cast<int>(*v.position)) : "-") +
           ":" + std::to_string(v.watch_count.value_or(-1)) + " ";
  }
  return out;
}

class DescribedTable : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection c(dir.file("app.db"));
    views_table().create(c);
    sql_exec("INSERT INTO videos (id, file_path, duration, has_thumbnail, comment3) VALUES "
             "(1, 'a', 90, 1, ''), (2, 'b', 0, 1, 'ignored'), (3, 'c', 30, 0, '')");
  }
  TempWorkdir dir;
};

TEST_F(DescribedTable, DeclaresItselfFromItsDescription) {
  EXPECT_EQ(sql_rows("SELECT sql FROM sqlite_master WHERE tbl_name = 'views' ORDER BY type DESC"),
            (std::vector<SqlRow>{
                {"CREATE TABLE views (video_id INTEGER NOT NULL, position FLOAT, watch_count INTEGER, "
                 "last_watched DATETIME, PRIMARY KEY (video_id))"},
                {"CREATE INDEX ix_views_count ON views (watch_count)"}}));
  // A table of that name already there is used as it is.
  sql_exec("DROP TABLE views; CREATE TABLE views (video_id INTEGER)");
  Connection c(dir.file("app.db"));
  views_table().create(c);
  EXPECT_EQ(sql_text("SELECT sql FROM sqlite_master WHERE name = 'views'"), "CREATE TABLE views (video_id INTEGER)");
}

TEST_F(DescribedTable, WritesLandInTheNextCommitOnly) {
  {
    UnitOfWork uow(dir.db());
    views_table().save(uow, view(1, 10, 1));
  }  // closed without commit
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM views"), "0");

  UnitOfWork uow(dir.db());
  views_table().save(uow, view(1, 10, 1));
  views_table().save(uow, std::vector<View>{view(3, 20, 1), view(9, 5, 1)});
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM views"), "0");
  uow.commit();
  EXPECT_EQ(sql_rows("SELECT video_id, watch_count, last_watched FROM views ORDER BY video_id"),
            (std::vector<SqlRow>{{"1", "1", "2024-05-01 12:00:00.000000"},
                                 {"3", "1", "2024-05-01 12:00:00.000000"},
                                 {"9", "1", "2024-05-01 12:00:00.000000"}}));

  // A row of the same key is replaced; erase and the orphans' removal wait for the commit too.
  views_table().save(uow, view(1, 11, 2));
  views_table().erase(uow, std::int64_t{3});
  views_table().erase_orphans(uow);
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM views"), "3");
  uow.commit();
  EXPECT_EQ(sql_rows("SELECT video_id, position, watch_count FROM views"), (std::vector<SqlRow>{{"1", "11.0", "2"}}));
}

TEST_F(DescribedTable, AFailedCommitTakesItsSideWritesWithIt) {
  UnitOfWork uow(dir.db());
  Video twin = uow.add_video();
  twin.set_file_path("a");  // the path of video 1: refused at commit
  views_table().save(uow, view(1, 10, 1));
  EXPECT_THROW(uow.commit(), std::runtime_error);
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM views"), "0");
  // The step went with the failed commit: the next one writes nothing of it.
  uow.commit();
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM views"), "0");
}

TEST_F(DescribedTable, ReadsThroughTheJoinAndByItsOwnColumns) {
  sql_exec("INSERT INTO views VALUES (1, NULL, 4, NULL), (2, 0, 5, NULL), (3, 12, 6, NULL), (9, 1, 7, NULL)");
  UnitOfWork uow(dir.db());
  // 9 has no video; 1 takes its video's duration for its NULL; 2's video has 0, so no value.
  EXPECT_EQ(text_of(views_table().load_joined(uow)), "1:90:4 2:-:5 3:12:6 ");
  EXPECT_EQ(text_of(views_table().load_joined(uow, marker_condition(MarkerList::shown, "v."))), "1:90:4 3:12:6 ");
  EXPECT_EQ(text_of(views_table().select(
                uow, "t.watch_count >= ?", [](Statement& q) { q.bind(1, std::int64_t{5}); }, 2)),
            "2:0:5 3:12:6 ");
  sql_exec("DELETE FROM views WHERE video_id = 1");
  EXPECT_EQ(views_table().videos_without_row(uow, video_column<&VideoRow::has_thumbnail>() + " = 1"),
            std::vector<std::int64_t>{1});
}

TEST(SideTables, AreCreatedWithTheirDeclarationsAndIndexes) {
  TempWorkdir dir;
  // Part of the file format: a file written by an earlier version holds exactly these.
  auto schema = sql_rows(
      "SELECT type, name, sql FROM sqlite_master WHERE tbl_name NOT IN ('videos', 'settings') ORDER BY name");
  std::vector<SqlRow> expected = {
      {"table", "folder_devices",
       "CREATE TABLE folder_devices (folder VARCHAR NOT NULL PRIMARY KEY, device INTEGER NOT NULL)"},
      {"table", "import_undo",
       "CREATE TABLE import_undo (video_id INTEGER NOT NULL, tags VARCHAR, star_count INTEGER, "
       "imported_tags VARCHAR, imported_star_count INTEGER, PRIMARY KEY (video_id))"},
      {"index", "ix_removed_videos_size_time",
       "CREATE INDEX ix_removed_videos_size_time ON removed_videos (file_size, file_mtime)"},
      {"table", "open_failures",
       "CREATE TABLE open_failures (video_id INTEGER NOT NULL, file_size INTEGER NOT NULL, "
       "mtime_seconds INTEGER NOT NULL, mtime_nanos INTEGER NOT NULL, reason VARCHAR NOT NULL, "
       "PRIMARY KEY (video_id))"},
      {"table", "removed_fingerprints",
       "CREATE TABLE removed_fingerprints (file_path VARCHAR NOT NULL PRIMARY KEY, fingerprint VARCHAR NOT NULL)"},
      {"table", "removed_videos",
       "CREATE TABLE removed_videos (file_path VARCHAR NOT NULL PRIMARY KEY, filename VARCHAR, "
       "file_size FLOAT, file_mtime DATETIME, tags VARCHAR, star_count INTEGER, score INTEGER, "
       "play_count INTEGER, last_accessed DATETIME, comment1 VARCHAR, comment2 VARCHAR, "
       "comment3 VARCHAR, removed_at DATETIME)"},
      {"table", "removed_views",
       "CREATE TABLE removed_views (file_path VARCHAR NOT NULL PRIMARY KEY, position FLOAT, watched BOOLEAN, "
       "last_watched DATETIME, watch_count INTEGER)"},
      {"index", "sqlite_autoindex_folder_devices_1", std::nullopt},
      {"index", "sqlite_autoindex_removed_fingerprints_1", std::nullopt},
      {"index", "sqlite_autoindex_removed_videos_1", std::nullopt},
      {"index", "sqlite_autoindex_removed_views_1", std::nullopt},
      {"table", "video_fingerprints",
       "CREATE TABLE video_fingerprints (video_id INTEGER NOT NULL, file_path VARCHAR NOT NULL, "
       "fingerprint VARCHAR NOT NULL, PRIMARY KEY (video_id))"},
      {"table", "video_hashes",
       "CREATE TABLE video_hashes (video_id INTEGER NOT NULL, hash1 INTEGER NOT NULL, "
       "hash2 INTEGER NOT NULL, hash3 INTEGER NOT NULL, hash4 INTEGER NOT NULL, "
       "hash5 INTEGER NOT NULL, duration FLOAT, PRIMARY KEY (video_id))"},
      {"table", "video_media",
       "CREATE TABLE video_media (video_id INTEGER NOT NULL, width INTEGER, height INTEGER, "
       "fps FLOAT, codec VARCHAR, bit_rate INTEGER, PRIMARY KEY (video_id))"},
      {"table", "video_views",
       "CREATE TABLE video_views (video_id INTEGER NOT NULL, position FLOAT, watched BOOLEAN, "
       "last_watched DATETIME, watch_count INTEGER, PRIMARY KEY (video_id))"},
  };
  EXPECT_EQ(schema, expected);
}

}  // namespace
}  // namespace kestrava
