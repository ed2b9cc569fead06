// The frame every background task runs in, and how routes launch tasks.
#pragma once

#include <functional>
#include <string>

#include "common/json.h"

namespace kestrava {

class UnitOfWork;

struct TaskStart {
  std::string name;       // task name in the status record
  std::string progress;   // first progress text
  int percent = 0;        // first percent
  std::string start_line; // logged before the unit of work opens; empty: the body logs it
};

// 1. set_status(true, name, progress, percent); 2. log the start line; 3. open a unit of work;
// 4. run `body` under a catch-all; 5. a failure logs "エラー: {error}";
// 6. in every case set_status(false) and close the unit of work.
void run_task_frame(const TaskStart& start, const std::function<void(UnitOfWork&)>& body);

// Runs `job` on a background thread of its own, after the launching request has replied.
// Tasks launched together run side by side.
void launch_task(std::function<void()> job);

// The host's side of "after the reply": once a thread calls hold_launches(), its
// launch_task() calls are held until it calls release_held_launches() (when the reply has
// been sent), which starts them and ends the holding. Without holding, a launch starts at once.
void hold_launches();
void release_held_launches();
// Ends the holding of this thread and hands back one job that starts what it held (nothing
// when it held nothing), for a host that writes the reply on another thread.
std::function<void()> take_held_launches();

// {"message": "開始しました"}
Json started_reply();

// Tests only: waits until every launched task has finished.
void wait_for_tasks();

}  // namespace kestrava
