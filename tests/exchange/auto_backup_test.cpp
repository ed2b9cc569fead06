// The backup loop's schedule and the copy rules, with a short period and a fixed clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "exchange/auto_backup.h"
#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(BackupLoop, RunsAtOnceThenEveryPeriodAndStopsPromptly) {
  std::atomic<int> runs{0};
  {
    BackupLoop loop([&] { ++runs; }, 30ms);
    for (auto until = std::chrono::steady_clock::now() + 5s; runs < 3 && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(5ms);
    EXPECT_GE(runs.load(), 3);
    const auto before = std::chrono::steady_clock::now();
    loop.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  }
  const int after_stop = runs.load();
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(runs.load(), after_stop);

  // A long period: stop does not wait for it.
  BackupLoop slow([] {}, std::chrono::hours(24));
  const auto before = std::chrono::steady_clock::now();
  slow.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST(AutoBackup, CopiesOnlyWhatChangedKeepsTheNewestAndNamesByTheClock) {
  TempWorkdir wd;  // holds an app.db made at start, with empty tables
  const BackupPlace place{"app.db", "backups", 3, {}};
  LocalDateTime t{2026, 12, 18, 9, 5, 7, 0};
  EXPECT_EQ(backup_file_name(t), "app-20261218-090507.db");
  // An empty catalogue holds nothing of the user's: no copy.
  EXPECT_EQ(back_up_if_changed(place, t), std::nullopt);

  sql_exec("INSERT INTO settings (\"key\", value) VALUES ('VIDEO_DIR', 'V')");
  std::vector<std::string> made;
  for (int i = 0; i < 5; ++i) {
    t.second = 10 + i;
    const auto copy = back_up_if_changed(place, t);
    ASSERT_TRUE(copy);
    made.push_back(*copy);
    // Unchanged since that copy: none.
    EXPECT_EQ(back_up_if_changed(place, t), std::nullopt);
    std::this_thread::sleep_for(10ms);
    sql_exec("UPDATE settings SET value = 'V" + std::to_string(i) + "'");
  }
  EXPECT_EQ(made.back(), "backups/app-20261218-090514.db");
  EXPECT_EQ(backup_copies("backups"),
            (std::vector<std::string>{"app-20261218-090512.db", "app-20261218-090513.db", "app-20261218-090514.db"}));
  EXPECT_EQ(newest_backup("backups"), "backups/app-20261218-090514.db");
  EXPECT_EQ(sql_text("SELECT value FROM settings", "backups/app-20261218-090514.db"), "V3");
}

}  // namespace
}  // namespace kestrava::testing
