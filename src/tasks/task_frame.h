// The frame every background task runs in, and the reply of a route that launches one.
#pragma once

#include <functional>
#include <string>

#include "common/json.h"

namespace kestrava {

class UnitOfWork;
struct Context;

struct TaskStart {
  std::string name;       // task name in the status record
  std::string progress;   // first progress text
  int percent = 0;        // first percent
  std::string start_line; // logged before the unit of work opens; empty: the body logs it
};

// 1. set_status(true, name, progress, percent); 2. log the start line; 3. open a unit of work
// on ctx.db; 4. run `body` under a catch-all; 5. a failure logs "エラー: {error}";
// 6. in every case set_status(false) and close the unit of work.
void run_task_frame(const Context& ctx, const TaskStart& start, const std::function<void(UnitOfWork&)>& body);

// {"message": "開始しました"}
Json started_reply();

}  // namespace kestrava
