// Lifetime control: the heartbeat, its watchdog, shutdown and restart.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

Json heartbeat();        // GET /api/heartbeat
Json shutdown_server();  // GET /api/shutdown
Json restart_server(const Context& ctx);  // GET /api/restart: starts ctx.places.start_path again

// LAST_HEARTBEAT is process-wide: it measures the life of the process itself (the watchdog
// ends the process, not a context), it is set before any context's routes serve, and the
// heartbeat route answers ungated, from no state but this one atomic time.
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
// The same loop reading the elapsed time from `seconds_since_last` instead of the clock.
void heartbeat_watcher(WatchdogTiming timing, const std::function<double()>& seconds_since_last,
                       const std::function<void()>& end_process);

// The three lines of temp_restart.vbs as UTF-8 text, each ended by CR LF.
std::string restart_script_text(const std::string& start_path, bool development_launch);
// The bytes of the script file for `text`: an ASCII text as it is; any other text as
// UTF-16LE after a byte order mark, the one form besides the ANSI code page that Windows
// Script Host reads (without the mark it would read a UTF-8 path in the ANSI code page, and
// start nothing). Characters beyond U+FFFF become surrogate pairs.
std::string restart_script_bytes(const std::string& text);
// True when the start path names the development launcher rather than our executable: our
// executable is named "kestrava" (any letter case, ".exe" allowed) in any directory, and a
// start path whose file name is anything else (a developer's launcher script such as
// "run_dev.cmd", or a build of their own named "kestrava-debug.exe") is a development launch.
bool is_development_launch(const std::string& start_path);
// Writes temp_restart.vbs (as restart_script_bytes) for `start_path` at its absolute path in the working
// directory, replacing any earlier one, and returns that path. Throws std::runtime_error
// when the file cannot be written.
std::string write_restart_script(const std::string& start_path);

}  // namespace kestrava
