// The tables kept beside videos and settings: their declarations in the file.
#include <gtest/gtest.h>

#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::sql_rows;
using testing::SqlRow;
using testing::TempWorkdir;

TEST(SideTables, AreCreatedWithTheirDeclarationsAndIndexes) {
  TempWorkdir dir;
  // Part of the file format: a file written by an earlier version holds exactly these.
  auto schema = sql_rows(
      "SELECT type, name, sql FROM sqlite_master WHERE tbl_name NOT IN ('videos', 'settings') ORDER BY name");
  std::vector<SqlRow> expected = {
      {"index", "ix_removed_videos_size_time",
       "CREATE INDEX ix_removed_videos_size_time ON removed_videos (file_size, file_mtime)"},
      {"table", "removed_videos",
       "CREATE TABLE removed_videos (file_path VARCHAR NOT NULL PRIMARY KEY, filename VARCHAR, "
       "file_size FLOAT, file_mtime DATETIME, tags VARCHAR, star_count INTEGER, score INTEGER, "
       "play_count INTEGER, last_accessed DATETIME, comment1 VARCHAR, comment2 VARCHAR, "
       "comment3 VARCHAR, removed_at DATETIME)"},
      {"index", "sqlite_autoindex_removed_videos_1", std::nullopt},
      {"table", "video_hashes",
       "CREATE TABLE video_hashes (video_id INTEGER NOT NULL, hash1 INTEGER NOT NULL, "
       "hash2 INTEGER NOT NULL, hash3 INTEGER NOT NULL, hash4 INTEGER NOT NULL, "
       "hash5 INTEGER NOT NULL, duration FLOAT, PRIMARY KEY (video_id))"},
      {"table", "video_media",
       "CREATE TABLE video_media (video_id INTEGER NOT NULL, width INTEGER, height INTEGER, "
       "fps FLOAT, codec VARCHAR, bit_rate INTEGER, PRIMARY KEY (video_id))"},
  };
  EXPECT_EQ(schema, expected);
}

}  // namespace
}  // namespace kestrava
