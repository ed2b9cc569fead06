// The backup loop's schedule and the copy rules, with a short period and a fixed clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>
#include <mutex>
#include <thread>

#include "exchange/auto_backup.h"
#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(BackupLoop, RunsAtOnceThenEveryPeriodAndStopsWithoutWaitingForThePeriod) {
  std::atomic<int> runs{0};
  int after_stop = 0;
  {
    BackupLoop loop([&](const std::function<bool()>&) { ++runs; }, 1ms);
    for (auto until = std::chrono::steady_clock::now() + 30s; runs < 3 && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(1ms);
    EXPECT_GE(runs.load(), 3);
    loop.stop();
    after_stop = runs.load();
  }
  // stop() joined the loop's thread: the destructor's own stop ran nothing more.
  EXPECT_EQ(runs.load(), after_stop);

  // A period of a day: stop() returns once the first attempt is done (or the test hangs).
  std::atomic<int> slow_runs{0};
  BackupLoop slow([&](const std::function<bool()>&) { ++slow_runs; }, std::chrono::hours(24));
  slow.stop();
  EXPECT_LE(slow_runs.load(), 1);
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
    // Changed at once, within any file time's resolution.
    sql_exec("UPDATE settings SET value = 'V" + std::to_string(i) + "'");
  }
  EXPECT_EQ(made.back(), "backups/app-20261218-090514.db");
  EXPECT_EQ(backup_copies("backups"),
            (std::vector<std::string>{"app-20261218-090512.db", "app-20261218-090513.db", "app-20261218-090514.db"}));
  EXPECT_EQ(newest_backup("backups"), "backups/app-20261218-090514.db");
  EXPECT_EQ(sql_text("SELECT value FROM settings", "backups/app-20261218-090514.db"), "V3");
  EXPECT_EQ(sql_text("PRAGMA quick_check", "backups/app-20261218-090514.db"), "ok");

  // A copy beyond the three, older than them all, goes though no copy is needed.
  t.second = 20;
  ASSERT_TRUE(back_up_if_changed(place, t));  // the last change
  const std::vector<std::string> kept = backup_copies("backups");
  fs::copy_file("backups/" + kept.front(), "backups/app-20200101-000000.db");
  t.second = 21;
  EXPECT_EQ(back_up_if_changed(place, t), std::nullopt);
  EXPECT_EQ(backup_copies("backups"), kept);
}

// The change test reads the catalogue's own change counter: file times that a file system
// keeps coarsely, or not at all, neither hide a change nor make one up.
TEST(AutoBackup, TheChangeTestIgnoresFileTimes) {
  TempWorkdir wd;
  const BackupPlace place{"app.db", "backups", 7, {}};
  LocalDateTime t{2026, 12, 18, 9, 0, 0, 0};
  sql_exec("INSERT INTO settings (\"key\", value) VALUES ('VIDEO_DIR', 'V')");
  ASSERT_TRUE(back_up_if_changed(place, t));
  const auto copy_time = fs::last_write_time(*newest_backup("backups"));

  // Touched but not changed: no copy.
  fs::last_write_time("app.db", copy_time + std::chrono::hours(1));
  t.second = 1;
  EXPECT_EQ(back_up_if_changed(place, t), std::nullopt);

  // Changed, with a file time no younger than the copy's (a two-second FAT stamp, say): a copy.
  sql_exec("UPDATE settings SET value = 'W'");
  fs::last_write_time("app.db", copy_time - std::chrono::seconds(2));
  t.second = 2;
  const auto copy = back_up_if_changed(place, t);
  ASSERT_TRUE(copy);
  EXPECT_EQ(sql_text("SELECT value FROM settings", *copy), "W");

  // A copy of an earlier version, made without a counter of the catalogue's: taken as older.
  fs::copy_file("app.db", "backups/app-20261218-090003.db");
  sql_exec("UPDATE settings SET value = 'X'", "backups/app-20261218-090003.db");
  t.second = 4;
  EXPECT_TRUE(back_up_if_changed(place, t));
}

// The names in `dir` ending in ".part" or ".part-journal".
std::vector<std::string> unfinished_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".part") || n.ends_with(".part-journal")) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AutoBackup, UnfinishedCopiesOfAnEarlierRunAreRemovedAndOnlyThose) {
  TempWorkdir wd;
  fs::create_directories("backups");
  for (const char* n : {"app-20261201-010101.db.part", "app-20261201-010101.db.part-journal",
                        "app-20261202-020202.db.part", "notes.part", "app-20261203-030303.db"}) {
    std::ofstream(n == std::string("notes.part") ? std::string("backups/notes.part") : std::string("backups/") + n) << "x";
  }
  const BackupPlace place{"app.db", "backups", 7, {}};
  // The empty catalogue needs no copy, and the leftovers go all the same.
  EXPECT_EQ(back_up_if_changed(place, LocalDateTime{2026, 12, 18, 9, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(unfinished_in("backups"), std::vector<std::string>{"notes.part"});
  EXPECT_TRUE(fs::exists("backups/app-20261203-030303.db"));
}

// The loop is stopped while its copy is held between two steps (the program ending during a
// backup): the copy ends there, its unfinished file and journal are removed, no copy is named.
TEST(AutoBackup, StoppingDuringACopyRemovesItsUnfinishedFile) {
  TempWorkdir wd;
  sql_exec("INSERT INTO settings (\"key\", value) VALUES ('VIDEO_DIR', 'V')");
  std::mutex mu;
  std::condition_variable changed;
  bool held = false;
  BackupLoop loop(
      [&](const std::function<bool()>& stopping) {
        BackupPlace place{"app.db", "backups", 7, {}};
        place.pace.pages_per_step = 1;  // a step per page: the copy has a between
        place.pace.stop_requested = [&] {
          {
            std::lock_guard lock(mu);
            held = true;
          }
          changed.notify_all();
          while (!stopping()) std::this_thread::yield();  // held until the loop is stopped
          return true;
        };
        back_up_catalogue_now(place, [] { return LocalDateTime{2026, 12, 18, 9, 0, 0, 0}; });
      },
      std::chrono::hours(24));
  {
    std::unique_lock lock(mu);
    changed.wait(lock, [&] { return held; });
  }
  EXPECT_EQ(unfinished_in("backups"),
            (std::vector<std::string>{"app-20261218-090000.db.part", "app-20261218-090000.db.part-journal"}));
  loop.stop();
  EXPECT_TRUE(unfinished_in("backups").empty());
  EXPECT_FALSE(fs::exists("backups/app-20261218-090000.db"));
}

}  // namespace
}  // namespace kestrava::testing
