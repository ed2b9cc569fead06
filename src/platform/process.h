// The process itself: its start path, ending it, and restarting it.
#pragma once

#include <string>

#include "platform/output.h"  // the standard streams, declared there

namespace kestrava {

// argv[0] as the program was started, unchanged, as UTF-8; recorded by main(). On Windows it
// is read from the wide command line: the narrow argv is in the ANSI code page there.
std::string start_path_of(int argc, char** argv);
void set_start_path(std::string path);
const std::string& start_path();
// The directory holding the running executable (for the packaged resource directory).
std::string executable_dir();

// Ends the process at once with the terminate signal (exit status 15 on Windows).
[[noreturn]] void terminate_self();

// Starts the restart of the program from the restart script at `script_path` without
// waiting: Windows runs wscript on it through a hidden cmd; elsewhere a detached helper
// waits 3 s and starts the start path again in the current working directory.
void start_restart_helper(const std::string& script_path);

}  // namespace kestrava
