// The two downloads: the tag export file's bytes and the backup copy of the database file,
// which stays whole while other connections commit.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>

#include "common/local_time.h"
#include "common/reply.h"
#include "exchange/exchange_routes.h"
#include "store/database.h"
#include "store/unit_of_work.h"
#include "exchange_fixture.h"
#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::add_video;

// Runs the two download handlers against a fresh working directory for each test and compares the
// reply bytes and headers. The clock is fixed because file names carry its time, to the second.
// Export tests compare the whole CSV text, so ids must start at 1 in an empty database. The backup
// tests compare a quiet copy with the file itself, then take copies while a second thread commits
// and let SQLite judge each one.
class Downloads : public ::testing::Test {
 protected:
  testing::TempWorkdir wd;
  void SetUp() override { wd.clock.fix(LocalDateTime{2024, 3, 9, 7, 5, 1, 250000}); }
};

TEST_F(Downloads, ExportOfAnEmptyCatalogue) {
  const Reply reply = export_csv(wd.ctx());
  const auto& bytes = std::get<BytesReply>(reply);
  EXPECT_EQ(bytes.body, "\xEF\xBB\xBFID,Filename,File Path,Tags,Star Count\r\n");
  EXPECT_EQ(bytes.content_type, "text/csv");
  EXPECT_EQ(bytes.headers,
            (std::vector<Header>{{"Content-Disposition", "attachment; filename=\"Kestrava_Tags_20240309_070501.csv\""}}));
}

TEST_F(Downloads, ExportQuotesOnlyWhatMustBeQuotedAndWritesNullsEmpty) {
  add_video("C:\\Videos\\a.mp4", "one", 4);
  add_video("/v/b,c.mp4", "x, y", 0);
  add_video("/v/\"q\".mp4", " pad ", 5, "ignored");  // hidden records are exported too
  {
    // This record never gets a name or path and its tags and stars are null, so its row is the id
    // and four empty fields.
    UnitOfWork uow(wd.db());
    Video v = uow.add_video();
    v.set_tags(std::nullopt);
    v.set_star_count(std::nullopt);
    uow.commit();
  }
  EXPECT_EQ(std::get<BytesReply>(export_csv(wd.ctx())).body,
            "\xEF\xBB\xBF"
            "ID,Filename,File Path,Tags,Star Count\r\n"
            "1,a.mp4,C:\\Videos\\a.mp4,one,4\r\n"
            "2,\"b,c.mp4\",\"/v/b,c.mp4\",\"x, y\",0\r\n"
            "3,\"\"\"q\"\".mp4\",\"/v/\"\"q\"\".mp4\", pad ,5\r\n"
            "4,,,,\r\n");
}

// The file is read a batch of rows at a time: rows on both sides of a batch's edge, and a
// record with an unreadable time (which the file has no column for), are each written once.
TEST_F(Downloads, ExportWritesEveryRecordOnceAcrossBatchesWhateverItsOtherColumnsHold) {
  constexpr int kRecords = 4501;
  {
    UnitOfWork uow(wd.db());
    for (int i = 1; i <= kRecords; ++i) {
      Video v = uow.add_video();
      v.set_file_path("/v/" + std::to_string(i) + ".mp4");
      v.set_star_count(i % 6);
    }
    uow.commit();
  }
  testing::sql_exec("UPDATE videos SET added_at = 'not a time' WHERE id = 2000", wd.file("app.db"));
  const std::string body = std::get<BytesReply>(export_csv(wd.ctx())).body;
  std::size_t rows = 0, at = 0;
  while ((at = body.find("\r\n", at)) != std::string::npos) ++rows, at += 2;
  EXPECT_EQ(rows, kRecords + 1u);
  for (int id : {1, 2000, 2001, 4000, 4001, kRecords}) {
    const std::string row = "\r\n" + std::to_string(id) + ",,/v/" + std::to_string(id) + ".mp4,," +
                            std::to_string(id % 6) + "\r\n";
    EXPECT_NE(body.find(row), std::string::npos) << row;
  }
}

TEST_F(Downloads, BackupIsTheFileOrAnError) {
  add_video("/v/a.mp4", "t", 1);
  const Reply reply = backup_db(wd.ctx());
  const auto& bytes = std::get<BytesReply>(reply);
  EXPECT_EQ(bytes.body, testing::read_file(wd.file("app.db")));
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  EXPECT_EQ(bytes.headers,
            (std::vector<Header>{{"Content-Disposition", "attachment; filename=\"Kestrava_backup_20240309_070501.db\""}}));

  std::filesystem::remove(wd.file("app.db"));
  // The error comes as the Json alternative of the reply, not as bytes.
  EXPECT_EQ(std::get<Json>(backup_db(wd.ctx())), error_reply("DBファイルが見つかりません。"));
}

// Returns "ok" for a sound database and other text, or none, for a damaged or unopenable one. The
// callback joins all result rows, since the check can report several problems.
std::string integrity_of(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "NULL";
          // Any value other than zero would make sqlite3_exec stop with an abort.
          return 0;
        },
        &result, nullptr);
    // The message belongs to the connection and must be copied before it is closed.
    if (result.empty()) result = sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  return result;
}

TEST_F(Downloads, BackupIsNeverTornByCommitsLandingMeanwhile) {
  {
    UnitOfWork uow(wd.db());
    for (int i = 0; i < 400; ++i) uow.add_video().set_file_path("/v/" + std::to_string(i) + ".mp4");
    uow.commit();
  }

  // Each commit rewrites every row with tags of a new length, so it moves most pages.
  std::atomic<bool> stop = false;
  std::atomic<int> commits = 0;
  std::string writer_error;
  std::thread writer([&] {
    // An exception leaving the thread function would end the whole process, so its text is kept
    // for the test to report.
    try {
      for (int round = 1; !stop; ++round) {
        UnitOfWork uow(wd.db());
        // Lengths run from 50 to 449: round 1 writes 87 characters, round 2 writes 124.
        for (Video& v : uow.all_videos()) v.set_tags(std::string(50 + (round * 37) % 400, 'a' + round % 26));
        uow.commit();
        ++commits;
      }
    } catch (const std::exception& e) {
      writer_error = e.what();
    }
  });
  while (commits == 0) std::this_thread::yield();
  // Copying starts only after the first commit, so the writer is known to be at work.
  int copies = 0;
  for (; copies < 40 && writer_error.empty(); ++copies) {
    const std::string copy = wd.file("copy" + std::to_string(copies) + ".db");
    testing::write_file(copy, std::get<BytesReply>(backup_db(wd.ctx())).body);
    EXPECT_EQ(integrity_of(copy), "ok") << "copy " << copies << " after " << commits << " commits";
  }
  // The writer loops until this is set, so joining first would wait forever.
  stop = true;
  writer.join();
  EXPECT_EQ(writer_error, "");
  // One commit alone would mean that none landed after copying began.
  EXPECT_GT(commits, 1);
}

}  // namespace
}  // namespace kestrava
