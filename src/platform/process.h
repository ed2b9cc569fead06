// The process itself: its start path, ending it, and restarting it.
#pragma once

#include <functional>
#include <string>

#include "platform/output.h"  // the standard streams, declared there

namespace kestrava {

// argv[0] as the program was started, unchanged, as UTF-8: main() reads it once and keeps it
// in the program's places (tasks/context.h). On Windows it is read from the wide command line:
// the narrow argv is in the ANSI code page there.
std::string start_path_of(int argc, char** argv);
// The directory holding the running executable (for the packaged resource directory); the
// directory of `start_path` where the system cannot tell.
std::string executable_dir(const std::string& start_path);

// Ends the process at once with the terminate signal (exit status 15 on Windows), after the
// ending step, if one is set.
[[noreturn]] void terminate_self();
// The one step terminate_self runs first, whatever asked for the end (the shutdown route,
// the watchdog, a restart): what must not be left half done, such as a backup's unfinished
// copy. Set by main() before serving and cleared after; the step must not call terminate_self.
void set_ending_step(std::function<void()> step);
void run_ending_step();

// Starts the restart of the program from the restart script at `script_path` without
// waiting: Windows runs wscript on it through a hidden cmd (the script names the program);
// elsewhere a detached helper waits 3 s and starts `start_path` again in the current
// working directory.
void start_restart_helper(const std::string& script_path, const std::string& start_path);

}  // namespace kestrava
