// Starting other programs on POSIX systems: found on PATH, started without a shell from an
// argument vector, so no text of ours is ever read as a command line.
#pragma once

#ifndef _WIN32

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrava::posix {

// True when PATH holds an executable file named `name`.
bool on_path(const std::string& name);

// Starts argv[0] from PATH with standard input and output on /dev/null and standard error
// inherited. The pid, or the error number when it could not be started.
struct Started {
  pid_t pid = -1;
  int error = 0;
};
Started start_program(const std::vector<std::string>& argv);

// Waits for `pid`; its exit status, or -1 when it ended by a signal or cannot be waited for.
int wait_exit_status(pid_t pid);

// Runs argv[0] from PATH to its end, collecting its standard output and error.
struct Finished {
  int error = 0;        // non-zero: it could not be started
  int exit_status = -1; // -1: ended by a signal
  std::string out;
  std::string err;
};
Finished run_capturing(const std::vector<std::string>& argv);

}  // namespace kestrava::posix

#endif
