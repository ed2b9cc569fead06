// What handlers and tasks work with, bound once in the route table: the library database,
// the desktop, the clock, the task runner, the journal of completed thumbnail sets, and the
// places the program was started from. The program builds one; tests build their own. Nothing
// here is process-wide: a second context beside the first shares none of it.
#pragma once

#include <string>

#include "common/clock.h"
#include "platform/desktop.h"
#include "store/database.h"
#include "tasks/completed_sets.h"
#include "tasks/task_runner.h"

namespace kestrava {

// Where the program came from and where its page lies: fixed before serving starts, so any
// thread may read them without a lock.
struct ProgramPlaces {
  std::string start_path;    // argv[0] as started: what the restart starts again
  std::string frontend_dir;  // the page and its files: GET "/" and the "/static" mount
};

struct Context {
  Database& db;  // its units of work stamp inserts by db.clock(), which is `clock` below
  Desktop& desktop;
  const Clock& clock;
  TaskRunner& tasks;
  CompletionJournal& completed_sets;
  const ProgramPlaces& places;
};

}  // namespace kestrava
