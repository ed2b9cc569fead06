// Start-up timing: starts a program again and again in one working folder and times each run
// from the start to its first line on standard output, then kills it.
// Usage: startup_bench WORKDIR RUNS PROGRAM [ARGS...]   prints median_ms=, best_ms=
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double first_line_ms(const char* workdir, char** argv) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(workdir) != 0) _exit(127);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv);
    _exit(127);
  }
  close(out[1]);
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') {
  }
  const auto t1 = std::chrono::steady_clock::now();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  return c == '\n' ? std::chrono::duration<double, std::milli>(t1 - t0).count() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: startup_bench WORKDIR RUNS PROGRAM [ARGS...]\n");
    return 2;
  }
  const int runs = std::stoi(argv[2]);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double ms = first_line_ms(argv[1], argv + 3);
    if (ms < 0) {
      std::fprintf(stderr, "startup_bench: %s printed no line\n", argv[3]);
      return 1;
    }
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("median_ms=%.1f\nbest_ms=%.1f\n", times[times.size() / 2], times.front());
}
