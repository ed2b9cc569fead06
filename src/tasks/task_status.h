// The one status record of background tasks, and the cancel request.
#pragma once

#include <mutex>
#include <string>

namespace kestrava {

struct TaskStatus {
  bool is_running = false;
  std::string task_name;
  std::string progress_str;
  int percent = 0;
  bool cancel_requested = false;
};

class StatusBoard {
 public:
  // running=true: takes name, text and percent, leaves cancel_requested as it is.
  // running=false: clears cancel_requested, keeps name, text and percent.
  void set_status(bool is_running, std::string name = "", std::string prog_str = "", int percent = 0);
  TaskStatus snapshot() const;
  // Sets cancel_requested when a task is running, in one locked step. True when it did.
  bool request_cancel();
  bool cancel_requested() const;
  void reset();  // tests only: the initial record

 private:
  mutable std::mutex mu_;
  TaskStatus status_;  // guarded by mu_
};

// The process's one record, the only status there is: tasks launched side by side share it
// (the last report shows, the first end marks it idle), and a task reports and tests its
// cancel flag from deep inside its steps, where no context is passed. So it stays process-wide,
// set to its initial record when the process starts.
StatusBoard& global_status();

// Shorthands on global_status().
void set_status(bool is_running, std::string name = "", std::string prog_str = "", int percent = 0);
bool cancel_requested();

// Item `idx` (from 0) of `total`: trunc(idx / total * 100), the division in double first.
int percent_of(std::size_t idx, std::size_t total);

}  // namespace kestrava
