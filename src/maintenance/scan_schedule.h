// When the watcher scans a folder: after the folder has been quiet for a while and the new
// files' sizes stopped growing, never while a scan of it runs, and never while another task
// runs. Pure: the time comes in as milliseconds of a steady clock, the sizes through a function.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrava {

using Millis = std::int64_t;

struct ScheduleTimes {
  Millis quiet = 10'000;     // no change for this long
  Millis size_look = 3'000;  // between the two looks at the sizes
  Millis retry = 2'000;      // another task held the task frame: try again after this
};

// The size of a file now; nullopt when it is not there or is no file.
using SizeOf = std::function<std::optional<std::uint64_t>(const std::string& path)>;

class ScanSchedule {
 public:
  explicit ScanSchedule(ScheduleTimes times = {}) : times_(times) {}
  void set_times(ScheduleTimes times) { times_ = times; }

  // Something changed in `folder` at `now`: `path` the entry (empty: somewhere in the tree).
  // The folder's quiet period starts again, also while its scan runs (a scan follows it then).
  void changed(const std::string& folder, const std::string& path, Millis now);
  // The folder is no longer listed: nothing of it is scheduled any more.
  void forget(const std::string& folder);
  // The scan that next_scan started for `folder` has ended.
  void scan_ended(const std::string& folder);

  // The folder whose scan should start now, marked as running; nullopt when none is due.
  // `others_busy`: another task holds the task frame, so a due scan waits and is retried.
  // The sizes of the changed files are looked at twice, `size_look` apart, the second look
  // when the quiet period ends (or `size_look` after the change, when that is longer); a size
  // that differs counts as a change.
  std::optional<std::string> next_scan(Millis now, const SizeOf& size_of, bool others_busy);
  // When next_scan has something to do next; nullopt when nothing waits.
  std::optional<Millis> next_wake() const;

  bool scanning(const std::string& folder) const;
  bool waiting(const std::string& folder) const;  // changes wait for a scan

 private:
  struct Plan {
    bool dirty = false;
    bool running = false;
    Millis due = 0;                   // the next moment a step of this plan can be taken
    bool looked = false;              // the first look at the sizes is taken
    std::set<std::string> paths;      // changed entries since the last start
    std::map<std::string, std::optional<std::uint64_t>> sizes;  // at the first look
  };
  static std::map<std::string, std::optional<std::uint64_t>> sizes_now(const Plan& plan, const SizeOf& size_of);
  Millis first_look_at(Millis change) const;

  ScheduleTimes times_;
  std::map<std::string, Plan> plans_;
};

}  // namespace kestrava
