// The process layer on POSIX: standard streams, ending itself, and the restart helper.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/test_env.h"

namespace kestrava {
namespace {

// Points fd 1 at `file` (or closes it) for the life of the scope.
class StdoutRedirect {
 public:
  explicit StdoutRedirect(const std::string* file) : saved_(::dup(STDOUT_FILENO)) {
    if (file) {
      int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, STDOUT_FILENO);
      ::close(fd);
    } else {
      ::close(STDOUT_FILENO);
    }
  }
  ~StdoutRedirect() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(Process, WriteStdoutLineWritesTheLineAndALineEnd) {
  testing::TempWorkdir wd;
  std::string out = wd.file("out.txt");
  {
    StdoutRedirect to_file(&out);
    write_stdout_line("[12:34:56] ▶ 開始");
    write_stdout_line("");
  }
  EXPECT_EQ(testing::read_file(out), "[12:34:56] ▶ 開始\n\n");
}

TEST(Process, MissingStandardOutputBecomesADiscardingSink) {
  StdoutRedirect closed(nullptr);
  prepare_standard_streams();
  EXPECT_NE(::fcntl(STDOUT_FILENO, F_GETFD), -1);
  write_stdout_line("goes nowhere");
  EXPECT_EQ(::signal(SIGPIPE, SIG_IGN), SIG_IGN);  // stays ignored: a closed pipe never kills us
}

TEST(ProcessDeathTest, TerminateSelfEndsWithSigtermEvenWhenHandled) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        ::signal(SIGTERM, [](int) {});
        terminate_self();
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

TEST(Process, RestartHelperStartsTheStartPathAgainAfterAPause) {
  testing::TempWorkdir wd;
  // A relative start path with a blank, which must reach the new process unchanged.
  // It also lists its descriptors: `ls`'s own handle on the directory is the only one above 2.
  testing::write_file(wd.file("my app/run.sh"),
                      "#!/bin/sh\n/bin/ls /proc/self/fd > fds\n"
                      "printf '%s\\n%s\\n' \"$0\" \"$(pwd)\" > started.tmp\nmv started.tmp started\n");
  ::chmod(wd.file("my app/run.sh").c_str(), 0755);
  const int held = ::open(wd.file("held").c_str(), O_WRONLY | O_CREAT, 0644);  // no close-on-exec
  start_restart_helper(wd.file("temp_restart.vbs"), "./my app/run.sh");
  ::close(held);
  EXPECT_FALSE(std::filesystem::exists(wd.file("started")));  // it waits 3 s first
  for (int i = 0; i < 300 && !std::filesystem::exists(wd.file("started")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(testing::read_file(wd.file("started")), "./my app/run.sh\n" + wd.path().string() + "\n");
  EXPECT_EQ(testing::read_file(wd.file("fds")), "0\n1\n2\n3\n");
}

}  // namespace
}  // namespace kestrava
