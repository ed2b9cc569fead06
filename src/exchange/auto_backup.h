// Automatic backups of the catalogue: a consistent copy of app.db in backups/, made at start
// and then once a day while the catalogue has changed since the newest copy; the newest 7
// copies are kept, and a copy is checked before older ones are removed.
#pragma once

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

// Makes a copy named after `now` when the catalogue holds something and has changed since
// the newest copy (its change counter differs from the one that copy carries, or there is
// none), then removes the oldest copies beyond `keep`. Returns the new copy's path, or nullopt when none was needed.
// Throws std::runtime_error when the copy fails or fails its check (a torn or damaged
// source): the unfinished copy is removed and the older copies stay as they are.
std::optional<std::string> back_up_if_changed(const BackupPlace& place, const LocalDateTime& now);

// A thread of the program's own that runs `attempt` at once and then every `period` until
// stop() (or destruction). `attempt` reports its own failures.
class BackupLoop {
 public:
  BackupLoop(std::function<void()> attempt, std::chrono::milliseconds period);
  ~BackupLoop();
  BackupLoop(const BackupLoop&) = delete;
  BackupLoop& operator=(const BackupLoop&) = delete;
  // Ends the loop and waits for a running attempt to finish.
  void stop();

 private:
  void run();
  std::function<void()> attempt_;
  std::chrono::milliseconds period_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mu_
  std::thread thread_;
};

// The attempt the program runs: back_up_if_changed on app.db with the local clock, a
// failure written as one line on standard error.
void back_up_catalogue_now(const BackupPlace& place, const std::function<LocalDateTime()>& clock);

}  // namespace kestrava

namespace kestrava {

// The one line that says the existing file `db` cannot be opened as a database (`reason`:
// SQLite's message), naming the newest copy in `dir` (or that there is none). Opening such a
// file changes nothing in it: SQLite refuses it on reading its header.
std::string unreadable_catalogue_line(const std::string& db, const std::string& reason, const std::string& dir);

}  // namespace kestrava
