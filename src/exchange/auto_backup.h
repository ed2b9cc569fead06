// Automatic backups of the catalogue: a consistent copy of app.db in backups/, made at start
// and then once a day while the catalogue has changed since the newest copy; the newest 7
// copies are kept, and a copy is checked before older ones are removed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/local_time.h"
#include "store/online_copy.h"

namespace kestrava {

struct BackupPlace {
  std::string db = "app.db";
  std::string dir = "backups";
  std::size_t keep = 7;
  CopyPace pace;
};

// "app-YYYYMMDD-HHMMSS.db" for the local time `t`.
std::string backup_file_name(const LocalDateTime& t);
// The names in `dir` of that exact form, oldest first (the form sorts by time).
std::vector<std::string> backup_copies(const std::string& dir);
// "{dir}/{newest name}", or nullopt when there is no copy.
std::optional<std::string> newest_backup(const std::string& dir);

// Removes the unfinished copies in `dir` ("app-YYYYMMDD-HHMMSS.db.part" and its
// ".part-journal") that a run ended during its copy left behind. Returns how many.
std::size_t remove_unfinished_copies(const std::string& dir);

// Makes a copy named after `now` when the catalogue holds something and has changed since
// the newest copy (its change counter differs from the one that copy carries, or there is
// none), then removes the oldest copies beyond `keep`, as it does when no copy was needed.
// Unfinished copies of an earlier run are removed first. Returns the new copy's path, or
// nullopt when none was needed.
// Throws std::runtime_error when the copy fails or fails its check (a torn or damaged
// source): the unfinished copy is removed and the older copies stay as they are.
std::optional<std::string> back_up_if_changed(const BackupPlace& place, const LocalDateTime& now);

// A thread of the program's own that runs `attempt` at once and then every `period` until
// stop() (or destruction). `attempt` reports its own failures; it is given the loop's stop
// test, true once stop() was called, so that a copy in progress can end early.
class BackupLoop {
 public:
  using Attempt = std::function<void(const std::function<bool()>& stopping)>;
  BackupLoop(Attempt attempt, std::chrono::milliseconds period);
  ~BackupLoop();
  BackupLoop(const BackupLoop&) = delete;
  BackupLoop& operator=(const BackupLoop&) = delete;
  // Ends the loop and waits for a running attempt to finish: a copy in progress stops at
  // its next step and its unfinished file is removed.
  void stop();

 private:
  void run();
  Attempt attempt_;
  std::chrono::milliseconds period_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};  // set under mu_, so that the wait below cannot miss it
  std::thread thread_;
};

// The attempt the program runs: back_up_if_changed on app.db with the local clock, a
// failure written as one line on standard error (a stopped copy is no failure to tell).
void back_up_catalogue_now(const BackupPlace& place, const std::function<LocalDateTime()>& clock);

}  // namespace kestrava

namespace kestrava {

// The one line that says the existing file `db` cannot be opened as a database (`reason`:
// SQLite's message), naming the newest copy in `dir` (or that there is none). Opening such a
// file changes nothing in it: SQLite refuses it on reading its header.
std::string unreadable_catalogue_line(const std::string& db, const std::string& reason, const std::string& dir);

// The one line that says the catalogue `db` failed its check at start (`check`: the check's
// first complaint), naming the newest copy in `dir` that passes the same check (or that there
// is none). It begins "データベースが壊れています: " as every damaged-file sentence does; the
// page shows it in its banner and every change is refused with it.
std::string damaged_catalogue_line(const std::string& db, const std::string& check, const std::string& dir);

// The same line for a catalogue file of zero bytes when `dir` holds a copy: such a file opens
// as a new, empty catalogue, and serving it would hide the copy's records from the user.
// Nullopt for any other file, or when there is no copy (a new catalogue, as ever).
std::optional<std::string> emptied_catalogue_line(const std::string& db, const std::string& dir);

}  // namespace kestrava
