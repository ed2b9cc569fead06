// The context a benchmark runs handlers and tasks in: the database at one path, the
// system's desktop and clock, and a task runner, journal and places of its own.
#pragma once

#include <string>

#include "common/clock.h"
#include "platform/desktop.h"
#include "store/database.h"
#include "tasks/context.h"
#include "tasks/task_runner.h"

namespace kestrava {

struct BenchContext {
  explicit BenchContext(const std::string& path)
      : db(path, system_clock()),
        places{"kestrava", "frontend"},
        ctx{db, system_desktop(), system_clock(), tasks, completed_sets, places} {}
  Database db;
  ProgramPlaces places;
  CompletionJournal completed_sets;
  TaskRunner tasks;
  Context ctx;
};

}  // namespace kestrava
