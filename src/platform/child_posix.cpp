// Starting other programs on POSIX systems: fork and exec with an argument vector, the
// program found on PATH before the fork, and every descriptor above standard error closed
// in the child.
#ifndef _WIN32

#include "platform/child_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace kestrava::posix {

namespace {

// Closes a pipe's ends on every path out of a function.
struct Fds {
  int fd[2] = {-1, -1};
  ~Fds() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
};

// Closes the descriptors first..last (inclusive): one system call where the kernel has it,
// else each number below the descriptor limit.
void close_span(unsigned first, unsigned last) noexcept {
  if (first > last) return;
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, first, last, 0U) == 0) return;
#endif
  rlimit limit{};
  unsigned long top = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) top = limit.rlim_cur;
  for (unsigned long fd = first; fd <= last && fd < top; ++fd) ::close(static_cast<int>(fd));
}

// Where the child's standard descriptors come from: -1 is /dev/null, -2 is ours unchanged.
struct ChildStreams {
  int in = -1;
  int out = -1;
  int err = -2;
};

void child_stream(int from, int to) noexcept {
  if (from == -2) return;
  if (from == -1) {
    const int null_fd = ::open("/dev/null", to == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd < 0) ::_exit(127);
    from = null_fd;
  }
  if (from != to) ::dup2(from, to);
}

// Starts argv with the given standard streams. Everything the child needs is made before
// fork: after it, the child makes only calls that are safe in a child of a threaded process.
// An exec failure comes back through a close-on-exec pipe as its error number.
Started spawn(const std::vector<std::string>& argv, ChildStreams streams) {
  Started s;
  const std::optional<std::string> program = argv.empty() ? std::nullopt : find_on_path(argv[0]);
  if (!program) {
    s.error = ENOENT;
    return s;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Fds report;
  if (::pipe2(report.fd, O_CLOEXEC) != 0) {
    s.error = errno;
    return s;
  }

  const pid_t pid = ::fork();
  if (pid < 0) {
    s.error = errno;
    return s;
  }
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);  // we ignore it; the child gets the usual behaviour
    child_stream(streams.in, 0);
    child_stream(streams.out, 1);
    child_stream(streams.err, 2);
    close_descriptors_above_stderr(report.fd[1]);
    ::execve(program->c_str(), args.data(), environ);
    const int error = errno;
    while (::write(report.fd[1], &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  }
  report.close_end(1);
  int error = 0;
  ssize_t n;
  do {
    n = ::read(report.fd[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof error)) {
    wait_exit_status(pid);
    s.error = error;
    return s;
  }
  s.pid = pid;
  return s;
}

}  // namespace

std::optional<std::string> find_on_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

bool on_path(const std::string& name) { return name.find('/') == std::string::npos && find_on_path(name).has_value(); }

void close_descriptors_above_stderr(int keep) noexcept {
  if (keep < 3) {
    close_span(3, ~0U);
    return;
  }
  close_span(3, static_cast<unsigned>(keep) - 1);
  close_span(static_cast<unsigned>(keep) + 1, ~0U);
}

Started start_program(const std::vector<std::string>& argv) { return spawn(argv, ChildStreams{}); }

int wait_exit_status(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

Finished run_capturing(const std::vector<std::string>& argv) {
  Finished f;
  Fds out, err;
  if (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0) {
    f.error = errno;
    return f;
  }
  const Started s = spawn(argv, ChildStreams{.in = -1, .out = out.fd[1], .err = err.fd[1]});
  out.close_end(1);
  err.close_end(1);
  f.error = s.error;
  if (f.error != 0) return f;

  // Both pipes are drained together so that neither can fill up and stall the child.
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  std::string* sinks[2] = {&f.out, &f.err};
  int open_count = 2;
  char buf[4096];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // the pipe end is closed by the Fds guard
        --open_count;
      }
    }
  }
  f.exit_status = wait_exit_status(s.pid);
  return f;
}

}  // namespace kestrava::posix

#endif
