// The program's executor for background tasks: a pool of threads that grows to what the
// tasks launched together need (up to a bound) and is joined when the program ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrava {

class TaskRunner {
 public:
  // Starts a thread running `body`; throws (std::system_error) when the system refuses one.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

  // Tasks launched together run side by side on threads of their own while fewer than
  // `max_threads` run; beyond that a task waits for the next free thread.
  explicit TaskRunner(std::size_t max_threads = 64, ThreadStarter start_thread = nullptr);
  // Runs what was submitted to its end, then joins every thread.
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Runs `job` on a thread of the pool, at once when one is free or can be started. Never
  // throws: a thread that cannot be started is reported on stderr, and a job that no thread
  // can run is dropped. A job's own failure ends only that job.
  void submit(std::function<void()> job);
  // Waits until every job submitted so far has ended.
  void wait_idle();
  // How many jobs are queued or running now: every background task runs as one, so 0 means
  // no task holds the task frame.
  std::size_t unfinished() const;

 private:
  void work();

  const std::size_t max_threads_;
  ThreadStarter start_thread_;
  mutable std::mutex mu_;
  std::condition_variable work_cv_;  // a job queued, or stopping
  std::condition_variable idle_cv_;  // a job ended
  std::deque<std::function<void()>> queue_;  // guarded by mu_
  std::vector<std::thread> threads_;         // guarded by mu_
  std::size_t waiting_ = 0;                  // threads waiting for a job; guarded by mu_
  std::size_t unfinished_ = 0;               // jobs queued or running; guarded by mu_
  bool stopping_ = false;                    // guarded by mu_
};

}  // namespace kestrava
