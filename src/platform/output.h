// The program's output: its lines on standard output and standard error, each also kept in
// the log file once one is named, and a failed start shown to a user who has no console.
//
// Process-wide, as the standard streams themselves are: every part of the program writes its
// lines here, and the log file stays open until the process ends (a detached thread may log
// until the last moment).
#pragma once

#include <string>

namespace kestrava {

// Makes the standard streams safe to write, first of all at start: ignores SIGPIPE (POSIX);
// a missing stream is replaced by a discarding sink. On Windows a program that has no
// console of its own attaches to the console it was started from, if any, for the streams
// that lead nowhere; a stream redirected to a pipe or a file is kept as it is.
void prepare_standard_streams();

// Writes `line` and a line end to standard output (standard error), then appends it to the
// log file. A console is given the line as wide text (Windows: WriteConsoleW); a pipe or a
// file gets its UTF-8 bytes as they are. One write per line, so that the lines of threads
// never interleave; a closed or broken stream is ignored.
void write_stdout_line(const std::string& line);
void write_stderr_line(const std::string& line);

// From now on every line of both streams is also appended to the file at `path` (turned over
// at 1 MiB, two files kept; see log_file.h). Called once, at start.
void keep_output_log(const std::string& path);

// A start that has failed: `text` goes to standard error (and so to the log file) and, on
// Windows with a desktop and no standard error that leads anywhere, to a message box that
// holds the calling thread until it is closed. KESTRAVA_NO_MESSAGE_BOX set to anything but
// empty keeps the box away (for tests). Call it only once the start has already failed.
void report_startup_failure(const std::string& text);

}  // namespace kestrava
