// The real heartbeat window, end to end: the process ends 90 to 100 s after the last
// heartbeat (or after start without one), logging its line, by SIGTERM. Takes minutes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kLine = "ブラウザが閉じられたため、システムを自動終了します...";

double seconds_between(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void expect_watchdog_end(ServerUnderTest& s, Clock::time_point last_heartbeat) {
  auto status = s.wait_for_exit(130s);
  const double after = seconds_between(last_heartbeat, Clock::now());
  ASSERT_TRUE(status.has_value()) << "still running " << after << " s after the last heartbeat";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
  // The process set its clock a moment before we saw its address; polling adds a little.
  EXPECT_GE(after, 89.0);
  EXPECT_LE(after, 102.0);
  EXPECT_NE(s.output().find("] " + kLine + "\n"), std::string::npos) << s.output();
}

TEST(WatchdogSlow, EndsBetween90And100SecondsAfterStartWithoutHeartbeats) {
  ServerUnderTest s;
  expect_watchdog_end(s, Clock::now());
}

TEST(WatchdogSlow, HeartbeatsKeepItAliveAndTheWindowCountsFromTheLast) {
  ServerUnderTest s;
  const auto start = Clock::now();
  std::this_thread::sleep_until(start + 60s);
  ASSERT_EQ(s.get("/api/heartbeat")->status, 200);
  const auto last = Clock::now();
  // Without that heartbeat the process would have ended by now.
  std::this_thread::sleep_until(start + 105s);
  ASSERT_TRUE(s.running()) << "ended although a heartbeat came 45 s ago";
  EXPECT_EQ(s.output().find(kLine), std::string::npos);
  expect_watchdog_end(s, last);
}

}  // namespace
}  // namespace kestrava::testing
