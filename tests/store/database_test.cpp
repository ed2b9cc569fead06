// The database file: table declarations, existing tables, storage forms, ids, the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>

#include "store/database.h"
#include "store/sqlite.h"
#include "store/store_fault.h"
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

// Checks the SQLite file behind the store from two sides: raw SQL shows or prepares what is on
// disk, while Database and UnitOfWork read and change the same file. Most tests go one way or the
// other, from planted rows to records or from committed records to stored text and types.
// SessionLocal works on the process's current database, which a new TempWorkdir replaces, so the
// tests make that directory first. The later tests cover ids, letter case, many threads, a lock
// held by another connection, and a database replaced while still in use.
constexpr LocalDateTime kNoon{2024, 5, 1, 12, 0, 0, 0};

// Commits whatever else is pending in uow too. The id is read after the commit because a new
// record has id 0 until its row is inserted.
std::int64_t insert_video(UnitOfWork& uow, const std::string& path) {
  Video v = uow.add_video();
  v.set_file_path(path);
  uow.commit();
  return v.id();
}

TEST(DatabaseTest, CreatesBothTablesWithTheirDeclarationsAndIndexes) {
  TempWorkdir dir;
  // The tables of their own that Kestrava keeps beside these two are checked where they are used.
  auto schema = sql_rows("SELECT type, name, sql FROM sqlite_master WHERE tbl_name IN ('videos', 'settings') ORDER BY name");
  // SQLite keeps the text of each CREATE statement, so even a change of spacing or column order in
  // a declaration counts as a difference here.
  std::vector<SqlRow> expected = {
      {"index", "ix_settings_id", "CREATE INDEX ix_settings_id ON settings (id)"},
      {"index", "ix_settings_key", "CREATE UNIQUE INDEX ix_settings_key ON settings (\"key\")"},
      {"index", "ix_videos_file_path", "CREATE UNIQUE INDEX ix_videos_file_path ON videos (file_path)"},
      {"index", "ix_videos_filename", "CREATE INDEX ix_videos_filename ON videos (filename)"},
      {"index", "ix_videos_id", "CREATE INDEX ix_videos_id ON videos (id)"},
      {"table", "settings",
       "CREATE TABLE settings (id INTEGER NOT NULL, \"key\" VARCHAR, value VARCHAR, PRIMARY KEY (id))"},
      {"table", "videos",
       "CREATE TABLE videos (id INTEGER NOT NULL, filename VARCHAR, file_path VARCHAR, "
       "has_thumbnail BOOLEAN, tags VARCHAR, star_count INTEGER, score INTEGER, play_count INTEGER, "
       "file_size FLOAT, duration FLOAT, added_at DATETIME, last_accessed DATETIME, "
       "file_mtime DATETIME, comment1 VARCHAR, comment2 VARCHAR, comment3 VARCHAR, PRIMARY KEY (id))"},
  };
  EXPECT_EQ(schema, expected);
  EXPECT_EQ(sql_text("PRAGMA journal_mode"), "delete");
}

TEST(DatabaseTest, TablesMadeByTheSqliteToolAreUsedUnchanged) {
  TempWorkdir dir;
  testing::write_file(dir.file("made.sql"),
                      "CREATE TABLE videos (\n\tid INTEGER NOT NULL, \n\tfilename VARCHAR, \n\t"
                      "file_path VARCHAR, \n\thas_thumbnail BOOLEAN, \n\ttags VARCHAR, \n\t"
                      "star_count INTEGER, \n\tscore INTEGER, \n\tplay_count INTEGER, \n\t"
                      "file_size FLOAT, \n\tduration FLOAT, \n\tadded_at DATETIME, \n\t"
                      "last_accessed DATETIME, \n\tfile_mtime DATETIME, \n\tcomment1 VARCHAR, \n\t"
                      "comment2 VARCHAR, \n\tcomment3 VARCHAR, \n\tPRIMARY KEY (id)\n);\n"
                      "INSERT INTO videos VALUES (7, 'a.mp4', 'C:\\v\\a.mp4', 1, 'x', 3, 0, 2, 1024.0, "
                      "61.5, '2023-01-02 03:04:05.000000', '2023-01-02 03:04:05', "
                      "'2022-12-31 23:59:59.999999', '', '', '');\n");
  ASSERT_EQ(std::system(("sqlite3 " + dir.file("other.db") + " < " + dir.file("made.sql")).c_str()), 0);
  const std::string before = sql_text("SELECT sql FROM sqlite_master WHERE name = 'videos'", "other.db");

  Database db("other.db", dir.clock);
  EXPECT_EQ(sql_text("SELECT sql FROM sqlite_master WHERE name = 'videos'", "other.db"), before);
  EXPECT_EQ(sql_text("SELECT count(*) FROM sqlite_master WHERE tbl_name = 'videos'", "other.db"), "1");
  EXPECT_EQ(sql_text("SELECT count(*) FROM sqlite_master WHERE name = 'settings'", "other.db"), "1");

  UnitOfWork uow(db);
  auto all = uow.all_videos();
  ASSERT_EQ(all.size(), 1u);
  const VideoRow& r = all[0].row();
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.file_path, "C:\\v\\a.mp4");
  EXPECT_EQ(r.has_thumbnail, true);
  EXPECT_EQ(r.file_size, 1024.0);
  EXPECT_EQ(r.last_accessed, (LocalDateTime{2023, 1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(r.file_mtime, (LocalDateTime{2022, 12, 31, 23, 59, 59, 999999}));
}

TEST(DatabaseTest, ATableLackingAColumnOpensAndFailsOnlyWhenQueried) {
  TempWorkdir dir;
  sql_exec("CREATE TABLE videos (id INTEGER NOT NULL, filename VARCHAR, file_path VARCHAR, "
           "PRIMARY KEY (id)); INSERT INTO videos VALUES (1, 'a', 'b');",
           "old.db");
  Database db("old.db", dir.clock);
  UnitOfWork uow(db);
  EXPECT_FALSE(uow.find_setting("VIDEO_DIR"));
  try {
    uow.all_videos();
    FAIL() << "expected the query to fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no such column: has_thumbnail");
  }
}

TEST(DatabaseTest, AFileThatCannotBeOpenedThrows) {
  TempWorkdir dir;
  EXPECT_THROW(Database("no-such-dir/app.db", dir.clock), std::runtime_error);
}

TEST(DatabaseTest, StoresTheDocumentedForms) {
  TempWorkdir dir;
  dir.clock.fix(LocalDateTime{2024, 5, 1, 9, 8, 7, 654321});
  {
    UnitOfWork uow(dir.db());
    Video a = uow.add_video();
    a.set_file_path("a");
    a.set_file_size(512.0);
    a.set_has_thumbnail(true);
    a.set_file_mtime(kNoon);
    Video b = uow.add_video();
    b.set_file_path("b");
    uow.commit();
  }
  dir.clock.release();
  auto rows = sql_rows(
      "SELECT typeof(file_size), file_size, typeof(duration), has_thumbnail, typeof(has_thumbnail), "
      "file_mtime, added_at, filename IS NULL, tags, comment3 FROM videos ORDER BY id");
  std::vector<SqlRow> expected = {
      {"real", "512.0", "real", "1", "integer", "2024-05-01 12:00:00.000000",
       "2024-05-01 09:08:07.654321", "1", "", ""},
      {"real", "0.0", "real", "0", "integer", "2024-05-01 09:08:07.654321",
       "2024-05-01 09:08:07.654321", "1", "", ""},
  };
  EXPECT_EQ(rows, expected);
}

TEST(DatabaseTest, ReadsIntegersInFloatColumnsAndNullsAsAbsent) {
  TempWorkdir dir;
  sql_exec("INSERT INTO videos (id, file_size, duration, added_at) "
           "VALUES (1, 512, 2.5, '2024-01-02 03:04:05')");
  UnitOfWork uow(dir.db());
  const VideoRow r = uow.find_video(1)->row();
  EXPECT_EQ(r.file_size, 512.0);
  EXPECT_EQ(r.duration, 2.5);
  EXPECT_EQ(r.added_at, (LocalDateTime{2024, 1, 2, 3, 4, 5, 0}));
  EXPECT_FALSE(r.filename);
  EXPECT_FALSE(r.has_thumbnail);
  EXPECT_FALSE(r.last_accessed);
  EXPECT_FALSE(r.comment3);
}

// Another program may store any REAL in an integer column: it is truncated toward zero and
// saturates beyond 64 bits instead of overflowing.
TEST(DatabaseTest, RealsInIntegerColumnsTruncateAndSaturate) {
  TempWorkdir dir;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* stored;
    std::int64_t read;
  } cases[] = {
      {"2.9", 2}, {"-2.9", -2}, {"7", 7}, {"1e19", kMax}, {"9223372036854775808.0", kMax},
      {"-1e300", kMin}, {"1e308 * 10", kMax},  // the last is +Inf
  };
  int id = 0;
  for (const auto& c : cases) {
    sql_exec("INSERT INTO videos (id, star_count) VALUES (" + std::to_string(++id) + ", " + c.stored + ")");
  }
  UnitOfWork uow(dir.db());
  id = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(uow.find_video(++id)->star_count(), c.read) << c.stored;
  }
}

TEST(DatabaseTest, TheHighestIdIsReusedAfterItsDeletionButGapsStay) {
  TempWorkdir dir;
  UnitOfWork uow(dir.db());
  for (const char* p : {"1", "2", "3"}) insert_video(uow, p);
  uow.remove(*uow.find_video(3));
  uow.commit();
  EXPECT_EQ(insert_video(uow, "again"), 3);
  uow.remove(*uow.find_video(1));
  uow.commit();
  EXPECT_EQ(insert_video(uow, "next"), 4);
}

TEST(DatabaseTest, PathsDifferingInLetterCaseAreDistinct) {
  TempWorkdir dir;
  UnitOfWork uow(dir.db());
  insert_video(uow, "C:\\Videos\\Movie.mp4");
  insert_video(uow, "C:\\videos\\movie.MP4");
  EXPECT_EQ(uow.all_videos().size(), 2u);
  EXPECT_EQ(uow.find_video_by_path("C:\\videos\\movie.MP4")->id(), 2);
  EXPECT_FALSE(uow.find_video_by_path("c:\\videos\\movie.mp4"));
}

TEST(DatabaseTest, UnitsOfWorkOnManyThreadsAllCommit) {
  TempWorkdir dir;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t, &failures, &dir] {
      try {
        for (int i = 0; i < 4; ++i) {
          UnitOfWork uow(dir.db());
          uow.all_videos();
          Video v = uow.add_video();
          v.set_file_path(std::to_string(t) + "/" + std::to_string(i));
          uow.commit();
        }
      } catch (...) {
        ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(sql_text("SELECT count(*) FROM videos"), "24");
}

TEST(DatabaseTest, ACommitWaitsForAnotherWritersLock) {
  TempWorkdir dir;
  Connection other("app.db");
  other.exec("BEGIN EXCLUSIVE");
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  UnitOfWork uow(dir.db());
  Video v = uow.add_video();
  v.set_file_path("waited");
  EXPECT_NO_THROW(uow.commit());
  release.join();
  EXPECT_EQ(sql_text("SELECT file_path FROM videos"), "waited");
}

// chattr +i for a scope: unwritable even for root, whom permission bits do not stop.
struct Immutable {
  explicit Immutable(std::string p) : path(std::move(p)) {
    made = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
  }
  ~Immutable() {
    if (made) (void)std::system(("chattr -i '" + path + "'").c_str());
  }
  std::string path;
  bool made = false;
};

// The faults the user can act on come as StoreFault of their kind, naming the file; the
// start of a read-only file that has its tables needs no write.
TEST(DatabaseTest, UnwritableAndLockedFilesRaiseTheirStoreFault) {
  TempWorkdir dir;
  std::filesystem::create_directory("sub");
  { Database made("sub/lib.db", dir.clock); }
  struct Case {
    const char* what;
    const char* immutable;  // made immutable for the case
    bool writable;
  } cases[] = {{"read-only file", "sub/lib.db", false}, {"read-only folder", "sub", true}};
  for (const Case& c : cases) {
    Immutable unwritable(c.immutable);
    if (!unwritable.made) GTEST_SKIP() << "chattr +i is not available here, and root writes past permission bits";
    try {
      Database db("sub/lib.db", dir.clock);
      EXPECT_EQ(db.writable(), c.writable) << c.what;
      UnitOfWork uow(db);
      EXPECT_TRUE(uow.all_videos().empty()) << c.what;
      uow.add_video().set_file_path("x");
      uow.commit();
      ADD_FAILURE() << c.what << ": the commit did not fail";
    } catch (const StoreFault& f) {
      EXPECT_EQ(f.kind, StoreFault::Kind::read_only) << c.what;
      EXPECT_EQ(f.what(), read_only_message("sub/lib.db")) << c.what;
    }
  }

  Connection holder("sub/lib.db");
  holder.exec("BEGIN IMMEDIATE");
  Connection waiter("sub/lib.db", 50);
  try {
    waiter.exec("INSERT INTO settings (value) VALUES ('x')");
    ADD_FAILURE() << "the write did not wait for the lock";
  } catch (const StoreFault& f) {
    EXPECT_EQ(f.kind, StoreFault::Kind::locked);
    EXPECT_EQ(f.what(), locked_message("sub/lib.db"));
  }
  EXPECT_NO_THROW(Database("sub/lib.db", dir.clock));  // its tables exist: no write at start
  holder.exec("ROLLBACK");
}

TEST(DatabaseTest, TwoDatabasesOpenSideBySideKeepTheirOwnRecords) {
  TempWorkdir first;
  UnitOfWork old_uow(first.db());
  insert_video(old_uow, "first");
  {
    TempWorkdir second;  // opens an app.db of its own while the first stays open
    UnitOfWork uow(second.db());
    EXPECT_TRUE(uow.all_videos().empty());
    EXPECT_EQ(old_uow.all_videos().size(), 1u);
    insert_video(old_uow, "first again");
  }
  EXPECT_EQ(sql_text("SELECT count(*) FROM videos", first.file("app.db")), "2");
}

// The catalogue version is the open database's own: commits that touch `videos` count, others
// do not, another database open beside it keeps its own count, and opening again starts a new run.
TEST(DatabaseTest, EachOpenDatabaseVersionsItsOwnVideoCommits) {
  TempWorkdir first;
  TempWorkdir second;
  auto run_of = [](Database& db) { const std::string v = db.version().text(); return v.substr(0, v.find('-')); };
  auto count_of = [](Database& db) { const std::string v = db.version().text(); return v.substr(v.find('-') + 1); };
  const std::string first_run = run_of(first.db());
  EXPECT_NE(first_run, run_of(second.db()));
  EXPECT_EQ(count_of(first.db()), "0");

  {
    UnitOfWork uow(first.db());
    uow.add_setting("VIDEO_DIR", "C:\\Videos");
    uow.commit();
    EXPECT_EQ(count_of(first.db()), "0") << "a settings commit touched no video";
    insert_video(uow, "a.mp4");
    EXPECT_EQ(count_of(first.db()), "1");
    uow.add_video().set_file_path("a.mp4");  // refused by the unique path index
    EXPECT_THROW(uow.commit(), std::runtime_error);
    EXPECT_EQ(count_of(first.db()), "1") << "a failed commit changed nothing";
  }
  EXPECT_EQ(count_of(second.db()), "0") << "the other database counted a commit it never had";

  first.reopen_database();
  EXPECT_NE(run_of(first.db()), first_run);
  EXPECT_EQ(count_of(first.db()), "0");
}

}  // namespace
}  // namespace kestrava
