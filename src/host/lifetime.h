// Lifetime control: the heartbeat, its watchdog, shutdown and restart.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "common/json.h"

namespace kestrava {

Json heartbeat();        // GET /api/heartbeat
Json shutdown_server();  // GET /api/shutdown
Json restart_server();   // GET /api/restart

// Sets LAST_HEARTBEAT to now.
void record_heartbeat();
// Seconds since the last heartbeat, with fraction.
double seconds_since_heartbeat();

// The start-up hook: starts the heartbeat watchdog on a daemon thread.
void lifespan();

struct WatchdogTiming {
  std::chrono::milliseconds period{10'000};
  double limit_seconds = 90.0;
};
// The watchdog loop: every `period`, when more than `limit` has passed since the last
// heartbeat, logs its line and calls `end_process` (which normally does not return).
void heartbeat_watcher(WatchdogTiming timing, const std::function<void()>& end_process);

// The three lines of temp_restart.vbs, each ended by CR LF (UTF-8, no BOM).
std::string restart_script_text(const std::string& start_path, bool development_launch);
// True when the start path names the development launcher rather than our executable.
bool is_development_launch(const std::string& start_path);

}  // namespace kestrava
