// The folder watcher driven turn by turn on a clock of the test's own: changes schedule a
// scan of their folder alone, a running scan holds back a second one, a folder it cannot
// watch is reported, drives that give no notices are checked periodically, and the settings
// are followed without a restart.
#include "maintenance/folder_watcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;

constexpr Millis kQuiet = 1'000, kLook = 300, kPeriod = 60'000;

// The world of one watcher: the settings it reads, the drives, the clock, and the scans it
// starts, each held until the test ends it.
struct Rig {
  testing::TempWorkdir wd;
  WatchInput input;
  std::set<std::string> network;
  Millis now = 1;
  bool busy = false;
  std::vector<std::string> started;
  std::vector<std::function<void()>> held;
  std::unique_ptr<FolderWatcher> watcher;
  std::function<std::unique_ptr<FolderWatch>()> open_watch = [] { return open_folder_watch(); };

  Rig() {
    input.settings.quiet_ms = kQuiet;
    input.settings.size_look_ms = kLook;
    input.settings.check_period_ms = kPeriod;
    input.settings.retry_ms = 100;
  }
  std::string folder(const std::string& name) const { return (wd.path() / name).string(); }
  void list(const std::vector<std::string>& names) {
    input.folders.clear();
    for (const std::string& n : names) input.folders.push_back(folder(n));
  }
  void start() {
    WatcherHooks h;
    h.read_input = [this] { return input; };
    h.open_watch = open_watch;
    h.drive_of = [this](const std::string& f) {
      return network.contains(f) ? DriveInfo{DriveKind::network, "nfs"} : DriveInfo{DriveKind::local, "ext4"};
    };
    h.now = [this] { return now; };
    h.start_scan = [this](const std::string& f, std::function<void()> done) {
      started.push_back(f);
      held.push_back(std::move(done));
    };
    h.others_busy = [this] { return busy; };
    watcher = std::make_unique<FolderWatcher>(std::move(h));
    turn();
  }
  // A turn at `now` that takes what the system has told so far, and does not wait.
  void turn() { watcher->turn(0); }
  // Time passes by `ms` and the watcher takes its turns on the way (one per step it is due).
  void pass(Millis ms) {
    const Millis end = now + ms;
    while (now < end) {
      now = std::min(end, now + 100);
      turn();
    }
  }
  void end_scans() {
    std::vector<std::function<void()>> done;
    done.swap(held);
    for (auto& d : done) d();
  }
  Json status() const { return watcher->status(); }
  ~Rig() {
    end_scans();
    watcher.reset();
  }
};

const Json& at(const Json& object, const char* key) { return *object.find(key); }

std::vector<std::string> texts(const Json& array) {
  std::vector<std::string> out;
  for (const Json& v : array.items()) out.push_back(v.is_string() ? v.as_string() : v.find("folder")->as_string());
  return out;
}

TEST(FolderWatcher, AChangeScansItsFolderAloneAndAScanRunningHoldsBackTheNext) {
  Rig r;
  fs::create_directories(r.wd.path() / "A");
  fs::create_directories(r.wd.path() / "B");
  r.list({"A", "B"});
  r.start();
  EXPECT_EQ(texts(at(r.status(), "watched")), (std::vector<std::string>{r.folder("A"), r.folder("B")}));

  testing::write_file(r.wd.path() / "A" / "a.mp4", "12345");
  testing::write_file(r.wd.path() / "A" / "notes.txt", "not a video: no scan for it alone");
  r.turn();
  r.pass(kQuiet - 100);
  EXPECT_TRUE(r.started.empty()) << "not quiet long enough yet";
  r.pass(100 + kLook + 100);
  ASSERT_EQ(r.started, (std::vector<std::string>{r.folder("A")}));

  // Changes while the scan of A runs: no second scan beside it, one more after it.
  testing::write_file(r.wd.path() / "A" / "b.mp4", "1");
  r.turn();
  r.pass(10 * kQuiet);
  EXPECT_EQ(r.started.size(), 1u);
  EXPECT_EQ(texts(at(r.status(), "scanning")), (std::vector<std::string>{r.folder("A")}));
  EXPECT_EQ(texts(at(r.status(), "waiting")), (std::vector<std::string>{r.folder("A")}));
  r.end_scans();
  r.pass(kLook + 200);
  EXPECT_EQ(r.started, (std::vector<std::string>{r.folder("A"), r.folder("A")}));
}

TEST(FolderWatcher, ARemovedFileSchedulesNothingAndAnotherTaskRunningDelaysTheScan) {
  Rig r;
  testing::write_file(r.wd.path() / "A" / "old.mp4", "1");
  r.list({"A"});
  r.start();
  fs::remove(r.wd.path() / "A" / "old.mp4");
  r.turn();
  r.pass(3 * kQuiet);
  EXPECT_TRUE(r.started.empty());

  r.busy = true;
  testing::write_file(r.wd.path() / "A" / "new.mp4", "1");
  r.turn();
  r.pass(3 * kQuiet);
  EXPECT_TRUE(r.started.empty());
  r.busy = false;
  r.pass(200);
  EXPECT_EQ(r.started, (std::vector<std::string>{r.folder("A")}));
}

TEST(FolderWatcher, AFolderThatCannotBeWatchedIsReportedAndTheOthersAreWatched) {
  Rig r;
  fs::create_directories(r.wd.path() / "A");
  fs::create_directories(r.wd.path() / "gone");
  testing::write_file(r.wd.path() / "plain.mp4", "");
  r.list({"missing", "plain.mp4", "gone", "A"});
  r.start();
  Json st = r.status();
  EXPECT_EQ(texts(at(st, "watched")), (std::vector<std::string>{r.folder("gone"), r.folder("A")}));
  EXPECT_EQ(texts(at(st, "unwatched")), (std::vector<std::string>{r.folder("missing"), r.folder("plain.mp4")}));
  for (const Json& u : at(st, "unwatched").items()) EXPECT_FALSE(u.find("reason")->as_string().empty());

  fs::remove_all(r.wd.path() / "gone");
  r.turn();
  st = r.status();
  EXPECT_EQ(texts(at(st, "watched")), (std::vector<std::string>{r.folder("A")}));
  ASSERT_EQ(texts(at(st, "unwatched")).size(), 3u);
  EXPECT_EQ(at(st, "unwatched").items()[2].find("reason")->as_string(), "フォルダが削除されました");

  // Back again: watched from the next reading of the settings on.
  fs::create_directories(r.wd.path() / "gone");
  r.pass(2'100);
  EXPECT_EQ(texts(at(r.status(), "watched")), (std::vector<std::string>{r.folder("gone"), r.folder("A")}));
  testing::write_file(r.wd.path() / "A" / "a.mp4", "1");
  r.turn();
  r.pass(kQuiet + kLook + 200);
  EXPECT_EQ(r.started.back(), r.folder("A"));
}

// A system whose limit of watches is reached: every tree is refused for it.
class FullWatch final : public FolderWatch {
 public:
  std::optional<WatchRefusal> add_tree(const std::string&) override { return WatchRefusal{"上限に達しました", true}; }
  void remove_tree(const std::string&) override {}
  std::vector<TreeChange> wait(std::chrono::milliseconds) override { return {}; }
  void wake() override {}
  std::vector<std::pair<std::string, std::string>> take_lost_trees() override { return {}; }
};

TEST(FolderWatcher, ATreeBeyondTheSystemsLimitIsSaidSoAndCheckedPeriodically) {
  Rig r;
  fs::create_directories(r.wd.path() / "A");
  r.open_watch = [] { return std::make_unique<FullWatch>(); };
  r.list({"A"});
  r.start();
  const Json st = r.status();
  EXPECT_TRUE(at(st, "watched").items().empty());
  EXPECT_EQ(texts(at(st, "checked")), (std::vector<std::string>{r.folder("A")}));
  ASSERT_EQ(texts(at(st, "unwatched")), (std::vector<std::string>{r.folder("A")}));
  EXPECT_EQ(at(st, "unwatched").items()[0].find("reason")->as_string(), "上限に達しました");
  testing::write_file(r.wd.path() / "A" / "a.mp4", "1");
  r.pass(kPeriod + kQuiet + kLook + 200);
  EXPECT_EQ(r.started, (std::vector<std::string>{r.folder("A")}));
}

TEST(FolderWatcher, ANetworkFolderIsCheckedPeriodicallyByItsListing) {
  Rig r;
  testing::write_file(r.wd.path() / "N" / "old.mp4", "1");
  r.network.insert(r.folder("N"));
  r.list({"N"});
  r.start();
  const Json st = r.status();
  EXPECT_TRUE(at(st, "watched").items().empty());
  ASSERT_EQ(texts(at(st, "checked")), (std::vector<std::string>{r.folder("N")}));
  EXPECT_EQ(at(st, "checked").items()[0].find("drive")->as_string(), "nfs");

  testing::write_file(r.wd.path() / "N" / "sub" / "new.mkv", "1");
  fs::remove(r.wd.path() / "N" / "old.mp4");
  r.pass(kPeriod - 200);
  EXPECT_TRUE(r.started.empty()) << "no look before the period is over";
  r.pass(200 + kQuiet + kLook + 200);
  EXPECT_EQ(r.started, (std::vector<std::string>{r.folder("N")}));
  r.end_scans();

  // Only a removal since: nothing to scan.
  fs::remove(r.wd.path() / "N" / "sub" / "new.mkv");
  r.pass(kPeriod + kQuiet + kLook + 200);
  EXPECT_EQ(r.started.size(), 1u);
}

TEST(FolderWatcher, FoldersAddedOrRemovedInTheSettingsAndTheSwitchAreFollowed) {
  Rig r;
  fs::create_directories(r.wd.path() / "A");
  fs::create_directories(r.wd.path() / "B");
  r.list({"A"});
  r.start();
  r.list({"B"});
  r.watcher->reread_settings();
  r.turn();
  EXPECT_EQ(texts(at(r.status(), "watched")), (std::vector<std::string>{r.folder("B")}));
  testing::write_file(r.wd.path() / "A" / "a.mp4", "1");
  r.turn();
  r.pass(3 * kQuiet);
  EXPECT_TRUE(r.started.empty()) << "A is no longer listed";

  r.input.settings.enabled = false;
  r.watcher->reread_settings();
  r.turn();
  EXPECT_FALSE(at(r.status(), "enabled").as_bool());
  EXPECT_TRUE(at(r.status(), "watched").items().empty());
  testing::write_file(r.wd.path() / "B" / "b.mp4", "1");
  r.turn();
  r.pass(3 * kQuiet);
  EXPECT_TRUE(r.started.empty()) << "switched off";
}

}  // namespace
}  // namespace kestrava
