// The listing's exact JSON text and its two selections.
#include <gtest/gtest.h>

#include "catalogue/listing.h"
#include "store/database.h"
#include "store/unit_of_work.h"
#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::sql_exec;
using testing::TempWorkdir;

// Checks the catalogue listing as finished text: records go into a real database in a temporary
// directory, by a unit of work or by raw SQL, and come back through get_videos and to_reply_json
// as one string. Each test builds its TempWorkdir first, and the helper reads through the shared
// test context. The flag picks one of two separate selections, so a record is expected in one of
// them or in neither.
std::string listing(bool show_ignored) { return to_reply_json(get_videos(testing::test_ctx(), show_ignored)); }

TEST(ListingTest, WritesEachRecordInItsExactForm) {
  TempWorkdir dir;
  // added_at and last_accessed are not set below, so both take this fixed time, and its half
  // second appears as .500000.
  dir.clock.fix(LocalDateTime{2024, 5, 1, 12, 34, 56, 500000});
  {
    UnitOfWork uow(dir.db());
    Video v = uow.add_video();
    v.set_filename("夏 \"1\".mp4");
    v.set_file_path("C:\\Videos\\夏 \"1\".mp4");
    v.set_tags("人物_A, ジャンル/アニメ");
    v.set_file_size(512.0);
    v.set_duration(12.25);
    // Zero microseconds are left out of the text altogether: this time ends in 03:04:05 with no
    // fraction.
    v.set_file_mtime(LocalDateTime{2023, 1, 2, 3, 4, 5, 0});
    v.set_has_thumbnail(true);
    v.set_star_count(4);
    uow.commit();
  }
  dir.clock.release();
  EXPECT_EQ(listing(false),
            "[{\"id\":1,\"filename\":\"夏 \\\"1\\\".mp4\",\"file_path\":\"C:\\\\Videos\\\\夏 \\\"1\\\".mp4\","
            "\"has_thumbnail\":true,\"tags\":\"人物_A, ジャンル/アニメ\",\"star_count\":4,\"score\":0,"
            "\"play_count\":0,\"file_size\":512.0,\"duration\":12.25,"
            "\"added_at\":\"2024-05-01T12:34:56.500000\",\"last_accessed\":\"2024-05-01T12:34:56.500000\","
            "\"file_mtime\":\"2023-01-02T03:04:05\",\"comment1\":\"\",\"comment2\":\"\",\"comment3\":\"\"}]");
}

TEST(ListingTest, NullColumnsAreWrittenAsNull) {
  TempWorkdir dir;
  // comment3 must be given here: with NULL in it the row would be in neither selection.
  sql_exec("INSERT INTO videos (id, comment3) VALUES (9, '')");
  EXPECT_EQ(listing(false),
            "[{\"id\":9,\"filename\":null,\"file_path\":null,\"has_thumbnail\":null,\"tags\":null,"
            "\"star_count\":null,\"score\":null,\"play_count\":null,\"file_size\":null,\"duration\":null,"
            "\"added_at\":null,\"last_accessed\":null,\"file_mtime\":null,\"comment1\":null,"
            "\"comment2\":null,\"comment3\":\"\"}]");
}

TEST(ListingTest, SplitsByTheIgnoredMarkerAndLeavesNullOut) {
  TempWorkdir dir;
  EXPECT_EQ(listing(false), "[]");
  EXPECT_EQ(listing(true), "[]");
  // Row 3 goes in first to show that the result is ordered by id, and row 2 with its NULL marker
  // turns up on neither side.
  sql_exec("INSERT INTO videos (id, comment3) VALUES (3, 'ignored'), (1, ''), (2, NULL), (4, '')");
  auto ids = [](const std::string& text) {
    std::string out;
    const Json parsed = parse_json(text);
    for (const Json& item : parsed.items()) out += std::to_string(item.find("id")->as_int()) + " ";
    return out;
  };
  EXPECT_EQ(ids(listing(false)), "1 4 ");
  EXPECT_EQ(ids(listing(true)), "3 ");
}

TEST(ListingTest, ATableLackingAColumnFailsTheListing) {
  TempWorkdir dir;
  // The new table has every listed column but comment3.
  sql_exec("DROP TABLE videos; CREATE TABLE videos (id INTEGER NOT NULL, filename VARCHAR, "
           "file_path VARCHAR, has_thumbnail BOOLEAN, tags VARCHAR, star_count INTEGER, score INTEGER, "
           "play_count INTEGER, file_size FLOAT, duration FLOAT, added_at DATETIME, "
           "last_accessed DATETIME, file_mtime DATETIME, comment1 VARCHAR, comment2 VARCHAR, "
           "PRIMARY KEY (id))");
  dir.reopen_database();
  EXPECT_THROW(get_videos(dir.ctx(), false), std::runtime_error);
}

}  // namespace
}  // namespace kestrava
