// The one status record of background tasks, and the percent rule.
#include "tasks/task_status.h"

namespace kestrava {

void StatusBoard::set_status(bool is_running, std::string name, std::string prog_str, int percent) {
  std::lock_guard<std::mutex> lock(mu_);
  status_.is_running = is_running;
  if (is_running) {
    status_.task_name = std::move(name);
    status_.progress_str = std::move(prog_str);
    status_.percent = percent;
  } else {
    // The end of any task clears a cancel request, so none survives into the next task.
    status_.cancel_requested = false;
  }
}

TaskStatus StatusBoard::snapshot() const {
  std::lock_guard<std::mutex> lock(mu_);
  return status_;
}

bool StatusBoard::request_cancel() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!status_.is_running) return false;
  status_.cancel_requested = true;
  return true;
}

bool StatusBoard::cancel_requested() const {
  std::lock_guard<std::mutex> lock(mu_);
  return status_.cancel_requested;
}

void StatusBoard::reset() {
  std::lock_guard<std::mutex> lock(mu_);
  status_ = TaskStatus{};
}

StatusBoard& global_status() {
  static StatusBoard board;
  return board;
}

void set_status(bool is_running, std::string name, std::string prog_str, int percent) {
  global_status().set_status(is_running, std::move(name), std::move(prog_str), percent);
}

bool cancel_requested() { return global_status().cancel_requested(); }

int percent_of(std::size_t idx, std::size_t total) {
  if (total == 0) return 0;
  return static_cast<int>(static_cast<double>(idx) / static_cast<double>(total) * 100.0);
}

}  // namespace kestrava
