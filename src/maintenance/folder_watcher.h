// The folder watcher: while the program runs, it watches the listed folders on local drives,
// checks those on network and removable drives periodically, and after a change schedules a
// scan of just that folder (the one-folder scan, which only adds and updates). It is a hint:
// it never removes or hides a record, and a folder it cannot watch is reported, never fatal.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "maintenance/listing_check.h"
#include "maintenance/scan_schedule.h"
#include "maintenance/watch_settings.h"
#include "platform/folder_watch.h"
#include "tasks/context.h"

namespace kestrava {

// The listed folders and the watcher's settings, as the settings table holds them now.
struct WatchInput {
  std::vector<std::string> folders;
  WatchSettings settings;
};

// What the watcher uses of the world; watcher_hooks() gives the program's.
struct WatcherHooks {
  std::function<WatchInput()> read_input;  // may throw: the last input read is kept then
  std::function<std::unique_ptr<FolderWatch>()> open_watch;  // may throw: every folder is then checked periodically
  std::function<DriveInfo(const std::string& folder)> drive_of;
  std::function<Millis()> now;  // a steady clock
  // Starts the one-folder scan of `folder` in the background and calls `done` once when it
  // has ended (or could not start).
  std::function<void(const std::string& folder, std::function<void()> done)> start_scan;
  // Another task holds the task frame: no scan starts meanwhile.
  std::function<bool()> others_busy;
};

// The program's hooks: the context's catalogue, the system's watcher and drives, the steady
// clock, and scans on the context's task runner.
WatcherHooks watcher_hooks(const Context& ctx);

class FolderWatcher {
 public:
  explicit FolderWatcher(WatcherHooks hooks);
  // Ends the thread, then waits for a scan it started to end.
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Runs turns on a thread of its own until the object goes.
  void start();
  // One round: reads the settings when due (at the first turn, then every few seconds),
  // waits for changes up to `longest` (less when something is due sooner), takes them, runs
  // the due periodic checks, and starts a due scan. Tests drive the watcher by this alone.
  void turn(Millis longest);
  // The settings are read again at the next turn, which comes at once.
  void reread_settings();

  // {"enabled", "watched": [folder], "checked": [{"folder", "drive", "period_ms"}],
  //  "unwatched": [{"folder", "reason"}], "scanning": [folder], "waiting": [folder]}
  Json status() const;

 private:
  enum class Mode { watched, checked, none };
  struct Folder {
    Mode mode = Mode::none;
    std::string reason;  // why it is not watched (empty when it is)
    std::string drive;   // the drive's file system or type, for a checked folder
    FolderListing listing;
    bool has_listing = false;  // the first listing (the baseline) is taken
    Millis next_check = 0;
  };

  void apply_input(const WatchInput& input, Millis now);
  void add_folder(const std::string& folder, Millis now);
  void drop_folder(const std::string& folder);
  void take_changes(const std::vector<TreeChange>& changes, Millis now);
  void run_checks(Millis now);
  void take_lost_trees();
  std::optional<std::string> due_scan(Millis now, bool others_busy);
  void scan_ended(const std::string& folder);
  Millis wait_time(Millis now, Millis longest) const;

  WatcherHooks hooks_;
  std::unique_ptr<FolderWatch> watch_;  // used by the turning thread only (wake() by any)
  std::string watch_failure_;           // why there is no watch_

  mutable std::mutex mu_;
  std::condition_variable cv_;                 // stopping, a reread asked, a scan ended
  WatchSettings settings_;                     // guarded by mu_
  std::vector<std::string> order_;             // listed folders in list order; guarded by mu_
  std::map<std::string, Folder> folders_;      // guarded by mu_
  ScanSchedule schedule_;                      // guarded by mu_
  Millis next_read_ = 0;                       // guarded by mu_; 0: at the next turn
  bool stopping_ = false;                      // guarded by mu_
  bool woken_ = false;                         // a reread asked or a scan ended; guarded by mu_
  std::size_t scans_in_flight_ = 0;            // guarded by mu_
  std::thread thread_;
};

}  // namespace kestrava
