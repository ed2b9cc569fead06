// The activity log and the log line.
#include "tasks/activity_log.h"

#include "common/clock.h"
#include "common/local_time.h"
#include "common/utf8.h"
#include "platform/process.h"

namespace kestrava {

void ActivityLog::append(std::string line) {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.push_back(std::move(line));
  while (lines_.size() > kCapacity) lines_.pop_front();
}

std::vector<std::string> ActivityLog::lines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return {lines_.begin(), lines_.end()};
}

void ActivityLog::clear() {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.clear();
}

ActivityLog& app_logs() {
  static ActivityLog log;
  return log;
}

void log_msg(std::string_view msg) { log_msg_at(system_clock().now(), msg); }

void log_msg_at(const LocalDateTime& at, std::string_view msg) {
  std::string line = "[" + format_time_of_day(at) + "] ";
  // Names from the file system may hold any bytes; a log line is always valid UTF-8.
  line += valid_utf8_text(msg);
  write_stdout_line(line);
  app_logs().append(std::move(line));
}

}  // namespace kestrava
