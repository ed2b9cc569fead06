// The program's output lines, each to its stream and to the log file (see output.h).
#include "platform/output.h"

#include <atomic>

#include "platform/log_file.h"
#include "platform/output_native.h"

namespace kestrava {

namespace {

// Set once at start and never freed: a detached thread may write a line while the process
// ends, after every destructor of main's would have run.
std::atomic<LogFile*> output_log{nullptr};

void write_both(native_output::Stream stream, const std::string& line) {
  // The stream first: a harness that waits for the address line gets it without the file's delay.
  native_output::write_line(stream, line);
  if (LogFile* log = output_log.load(std::memory_order_acquire)) log->append(line);
}

}  // namespace

void write_stdout_line(const std::string& line) { write_both(native_output::Stream::out, line); }

void write_stderr_line(const std::string& line) { write_both(native_output::Stream::err, line); }

void keep_output_log(const std::string& path) {
  output_log.store(new LogFile(path), std::memory_order_release);
}

void report_startup_failure(const std::string& text) {
  write_stderr_line(text);
  native_output::show_failure(text);
}

}  // namespace kestrava
