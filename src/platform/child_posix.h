// Starting other programs on POSIX systems: found on PATH, started without a shell from an
// argument vector, so no text of ours is ever read as a command line, and holding no
// descriptor of ours beyond the standard three.
#pragma once

#ifndef _WIN32

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrava::posix {

// The program to execute for `name`, found as the shell finds it: a name with a "/" as it
// is, a bare name in the first PATH folder holding an executable file of that name (an empty
// entry is the working directory; no PATH is "/usr/bin:/bin"). Nothing when none holds it.
std::optional<std::string> find_on_path(const std::string& name);

// True when PATH holds an executable file named `name`.
bool on_path(const std::string& name);

// The one rule for every child we start: in the child, between fork and exec, closes every
// descriptor above standard error but `keep` (-1: none), so that no socket, file or pipe of
// ours lives on in another program. Makes only calls that are safe after fork in a threaded
// process.
void close_descriptors_above_stderr(int keep = -1) noexcept;

// Starts argv[0] from PATH with standard input and output on /dev/null, standard error
// inherited and no other descriptor of ours. The pid, or the error number when it could not
// be started.
struct Started {
  pid_t pid = -1;
  int error = 0;
};
Started start_program(const std::vector<std::string>& argv);

// Waits for `pid`; its exit status, or -1 when it ended by a signal or cannot be waited for.
int wait_exit_status(pid_t pid);

// Runs argv[0] from PATH to its end, collecting its standard output and error (standard
// input on /dev/null, no other descriptor of ours).
struct Finished {
  int error = 0;        // non-zero: it could not be started
  int exit_status = -1; // -1: ended by a signal
  std::string out;
  std::string err;
};
Finished run_capturing(const std::vector<std::string>& argv);

}  // namespace kestrava::posix

#endif
