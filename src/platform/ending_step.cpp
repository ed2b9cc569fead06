// The one step run before the process ends itself.
#include <mutex>
#include <utility>

#include "platform/process.h"

namespace kestrava {

namespace {
// Process-wide as the end of the process is: set by main() around serving.
std::mutex ending_mu;
std::function<void()> ending_step;  // guarded by ending_mu
bool ending_ran = false;            // guarded by ending_mu
}  // namespace

void set_ending_step(std::function<void()> step) {
  std::lock_guard lock(ending_mu);  // waits for a step in progress: it may use what is going
  ending_step = std::move(step);
}

void run_ending_step() {
  // Two ends asked at once (the watchdog beside the shutdown route) run it once.
  std::lock_guard lock(ending_mu);
  if (ending_ran) return;
  ending_ran = true;
  if (ending_step) ending_step();
}

}  // namespace kestrava
