// The task frame, and launching tasks on threads of their own.
#include "tasks/task_frame.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "store/database.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/task_status.h"

namespace kestrava {

namespace {

std::mutex running_mu;
std::condition_variable running_cv;
int running_tasks = 0;  // guarded by running_mu

// The launches made on this thread while its request's reply is not yet sent; null when
// this thread does not hold launches.
thread_local std::unique_ptr<std::vector<std::function<void()>>> held_here;

void start_thread(std::function<void()> job) {
  std::thread([job = std::move(job)] {
    try {
      job();
    } catch (...) {
      // A job runs its body in the task frame; nothing may end the process from here.
    }
    std::lock_guard<std::mutex> lock(running_mu);
    --running_tasks;
    running_cv.notify_all();
  }).detach();
}

}  // namespace

void hold_launches() {
  if (!held_here) held_here = std::make_unique<std::vector<std::function<void()>>>();
}

void release_held_launches() {
  std::unique_ptr<std::vector<std::function<void()>>> jobs = std::move(held_here);
  if (!jobs) return;
  for (auto& job : *jobs) start_thread(std::move(job));
}

std::function<void()> take_held_launches() {
  std::shared_ptr<std::vector<std::function<void()>>> jobs = std::move(held_here);
  if (!jobs || jobs->empty()) return {};
  return [jobs] {
    for (auto& job : *jobs) start_thread(std::move(job));
    jobs->clear();
  };
}

void run_task_frame(const TaskStart& start, const std::function<void(UnitOfWork&)>& body) {
  set_status(true, start.name, start.progress, start.percent);
  if (!start.start_line.empty()) log_msg(start.start_line);
  std::optional<UnitOfWork> uow;
  try {
    uow.emplace(SessionLocal());
    body(*uow);
  } catch (const std::exception& e) {
    log_msg(std::string("エラー: ") + e.what());
  } catch (...) {
    log_msg("エラー: 不明なエラー");
  }
  set_status(false);
  // Closing discards what the body had not committed. A failure while closing must not
  // escape the task's thread, which would end the whole process.
  try {
    if (uow) uow->close();
  } catch (const std::exception& e) {
    log_msg(std::string("エラー: ") + e.what());
  } catch (...) {
    log_msg("エラー: 不明なエラー");
  }
  uow.reset();
}

void launch_task(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(running_mu);
    ++running_tasks;
  }
  if (held_here) {
    held_here->push_back(std::move(job));
    return;
  }
  start_thread(std::move(job));
}

Json started_reply() { return Json::object({{"message", "開始しました"}}); }

void wait_for_tasks() {
  std::unique_lock<std::mutex> lock(running_mu);
  running_cv.wait(lock, [] { return running_tasks == 0; });
}

}  // namespace kestrava
