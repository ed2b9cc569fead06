// A cleanup killed by SIGKILL while its commit is being written: after a restart the
// catalogue holds either every old record or none of them with every memory entry, never
// neither.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "faults/relaunch.h"
#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kRecords = 60'000;

TEST(KilledCleanup, LeavesTheOldRecordsOrTheirMemoryNeverNeither) {
  ServerUnderTest s;
  // Records whose files are gone, tagged, written as another program would.
  sql_exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRecords) +
               ") INSERT INTO videos (filename, file_path, tags, star_count, file_size, file_mtime, comment3) "
               "SELECT 'v' || i || '.mp4', '/nowhere/v' || i || '.mp4', 'tag' || i, 3, i, "
               "'2020-01-01 00:00:00.000000', '' FROM n",
           s.file("app.db"));
  const fs::path journal = s.file("app.db-journal"), db = s.file("app.db");
  const auto written = fs::last_write_time(db);
  ASSERT_EQ(s.get("/api/clean-ghosts")->status, 200);
  // The rollback journal exists exactly while a write transaction is under way: the commit.
  // Killed once the database file itself is being written, the journal is left hot and the
  // next start must roll it back.
  bool seen = false;
  for (auto until = std::chrono::steady_clock::now() + 30s; !seen && std::chrono::steady_clock::now() < until;) {
    std::error_code ec;
    seen = fs::exists(journal, ec) && fs::last_write_time(db, ec) != written;
  }
  ::kill(s.pid(), SIGKILL);
  ASSERT_TRUE(s.wait_for_exit(5s));
  ASSERT_TRUE(seen) << "the commit was not seen under way";
  const bool cut = fs::exists(journal);

  Relaunched again(s);
  auto c = again.client();
  ASSERT_EQ(c->Get("/api/videos")->status, 200);  // the first use rolls the cut transaction back
  const std::string videos = sql_text("SELECT COUNT(*) FROM videos", s.file("app.db"));
  const std::string remembered = sql_text("SELECT COUNT(*) FROM removed_videos", s.file("app.db"));
  const std::string all = std::to_string(kRecords);
  EXPECT_TRUE((videos == all && remembered == "0") || (videos == "0" && remembered == all))
      << videos << " records, " << remembered << " remembered";
  EXPECT_EQ(sql_text("PRAGMA integrity_check", s.file("app.db")), "ok");
  // Cut in the middle: rolled back to the old records.
  if (cut) {
    EXPECT_EQ(videos, all);
  }
}

}  // namespace
}  // namespace kestrava::testing
