// The activity log: the last 300 log lines, oldest first, also written to standard output.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"

namespace kestrava {

class ActivityLog {
 public:
  static constexpr std::size_t kCapacity = 300;
  // Holds at most kCapacity lines; appending one more drops the oldest.
  void append(std::string line);
  std::vector<std::string> lines() const;
  void clear();  // tests only

 private:
  mutable std::mutex mu_;
  std::deque<std::string> lines_;  // guarded by mu_
};

// The process's one log, empty when the process starts. It stays process-wide because every
// thread writes it (tasks, per-record guards deep in loops, the watchdog) and every line goes
// to standard output too, which is itself one per process.
ActivityLog& app_logs();

// "[HH:MM:SS] {msg}" stamped by the system clock: written to standard output (a closed stream
// is ignored) and appended to app_logs().
void log_msg(std::string_view msg);
// The same line stamped with `at`.
void log_msg_at(const LocalDateTime& at, std::string_view msg);

}  // namespace kestrava
