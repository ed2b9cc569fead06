// The program's output on POSIX systems: the standard streams as they are, no message box.
#ifndef _WIN32

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/output.h"
#include "platform/output_native.h"
#include "platform/paths.h"

namespace kestrava {

namespace {

void ensure_open(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  int null_fd = ::open("/dev/null", O_WRONLY);
  if (null_fd < 0 || null_fd == fd) return;
  ::dup2(null_fd, fd);
  ::close(null_fd);
}

}  // namespace

void prepare_standard_streams() {
  ::signal(SIGPIPE, SIG_IGN);
  ensure_open(STDOUT_FILENO);
  ensure_open(STDERR_FILENO);
}

namespace native_output {

void write_line(Stream stream, const std::string& line) {
  const int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  // One write per line, so that lines of several threads never interleave.
  std::string text = line + native::line_end();
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// A terminal or a desktop session's own log shows standard error: no box is needed.
void show_failure(const std::string&) {}

}  // namespace native_output

}  // namespace kestrava

#endif
