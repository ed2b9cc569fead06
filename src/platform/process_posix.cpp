// The process on POSIX systems: ending itself, and the restart helper.
#ifndef _WIN32

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/path_text.h"
#include "platform/child_posix.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace kestrava {

namespace {

// The program to execute for `path`: a path with a "/" as it is (relative ones against the
// unchanged working directory), a bare name looked up on PATH, as the shell would.
std::string resolve_program(const std::string& path) { return posix::find_on_path(path).value_or(path); }

}  // namespace

std::string start_path_of(int argc, char** argv) { return argc > 0 && argv[0] ? argv[0] : "kestrava"; }

std::string executable_dir(const std::string& start_path) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = std::filesystem::absolute(path_from_utf8(resolve_program(start_path)), ec);
  return utf8_from_path(exe.parent_path());
}

void terminate_self() {
  run_ending_step();
  ::signal(SIGTERM, SIG_DFL);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
  ::raise(SIGTERM);
  ::kill(::getpid(), SIGTERM);
  ::_exit(128 + SIGTERM);  // not reached with the default disposition
}

void start_restart_helper(const std::string& script_path, const std::string& start_path) {
  // The script is for Windows Script Host; here a helper process does what it would do.
  (void)script_path;
  // Everything the grandchild needs is prepared before fork: after it, only calls that are
  // safe in a child of a threaded process are made.
  std::string program = resolve_program(start_path);
  std::string arg0 = start_path;
  std::vector<char*> argv = {arg0.data(), nullptr};

  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("再起動用のプロセスを開始できません");
  if (child == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(0);  // the helper is re-parented and never becomes our zombie
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    posix::close_descriptors_above_stderr();
    unsigned left = 3;
    while (left > 0) left = ::sleep(left);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace kestrava

#endif
