// The start path of the process, as main() recorded it, and the step run before it ends.
#include "platform/process.h"

#include <mutex>
#include <utility>

namespace kestrava {

namespace {
std::string start_path_value;  // written once by main() before any other thread runs
// Process-wide as the end of the process is: set once by main() before serving, then read.
std::function<void()> ending_step;
std::once_flag ending_once;
}  // namespace

void set_ending_step(std::function<void()> step) { ending_step = std::move(step); }

void run_ending_step() {
  // Two ends asked at once (the watchdog beside the shutdown route) run it once.
  std::call_once(ending_once, [] {
    if (ending_step) ending_step();
  });
}

void set_start_path(std::string path) { start_path_value = std::move(path); }

const std::string& start_path() { return start_path_value; }

}  // namespace kestrava
