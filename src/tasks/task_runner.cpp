// The task runner: a growing pool of joined threads.
#include "tasks/task_runner.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/output.h"

namespace kestrava {

TaskRunner::TaskRunner(std::size_t max_threads, ThreadStarter start_thread)
    : max_threads_(max_threads == 0 ? 1 : max_threads), start_thread_(std::move(start_thread)) {
  if (!start_thread_) start_thread_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
  // Adding a started thread to the list must not fail, or its handle would die joinable.
  threads_.reserve(max_threads_);
}

TaskRunner::~TaskRunner() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    threads = std::move(threads_);
  }
  work_cv_.notify_all();
  for (std::thread& t : threads) t.join();
}

void TaskRunner::submit(std::function<void()> job) {
  std::unique_lock lock(mu_);
  queue_.push_back(std::move(job));
  ++unfinished_;
  // A waiting thread that is not yet claimed by an earlier job takes this one.
  if (waiting_ >= queue_.size()) {
    lock.unlock();
    work_cv_.notify_one();
    return;
  }
  if (threads_.size() < max_threads_) {
    try {
      threads_.push_back(start_thread_([this] { work(); }));
      return;
    } catch (const std::exception& e) {
      write_stderr_line(std::string("Kestrava: cannot start a background task: ") + e.what());
    } catch (...) {
      write_stderr_line("Kestrava: cannot start a background task");
    }
  }
  // No new thread: a running one takes the job when it is free; with none at all the job
  // would wait forever, so it is dropped.
  if (threads_.empty()) {
    queue_.pop_back();
    --unfinished_;
    lock.unlock();
    idle_cv_.notify_all();
  }
}

void TaskRunner::wait_idle() {
  std::unique_lock lock(mu_);
  idle_cv_.wait(lock, [this] { return unfinished_ == 0; });
}

std::size_t TaskRunner::unfinished() const {
  std::lock_guard lock(mu_);
  return unfinished_;
}

void TaskRunner::work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++waiting_;
    work_cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --waiting_;
    if (queue_.empty()) return;  // stopping, and nothing left to run
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job runs its body in the task frame; nothing may end the process from here.
    }
    job = nullptr;
    lock.lock();
    --unfinished_;
    idle_cv_.notify_all();
  }
}

}  // namespace kestrava
