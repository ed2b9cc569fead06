// What handlers and tasks work with, bound once in the route table: the library database,
// the desktop, the clock and the task runner. The program builds one; tests build their own.
#pragma once

#include "common/clock.h"
#include "platform/desktop.h"
#include "store/database.h"
#include "tasks/task_runner.h"

namespace kestrava {

struct Context {
  Database& db;
  Desktop& desktop;
  const Clock& clock;
  TaskRunner& tasks;
};

}  // namespace kestrava
