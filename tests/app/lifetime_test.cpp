// Lifetime control: the watchdog's limit and line, heartbeats, and the restart script.
#include "app/lifetime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/process.h"
#include "support/script_host.h"
#include "support/test_env.h"
#include "tasks/activity_log.h"

namespace kestrava {
namespace {

using namespace std::chrono_literals;

const std::string kLine = "ブラウザが閉じられたため、システムを自動終了します...";

// Thrown by the fake end of the process, so that the endless watchdog loop returns.
struct Ended {};

std::size_t watchdog_lines() {
  std::size_t n = 0;
  for (const auto& line : app_logs().lines()) n += line.ends_with("] " + kLine);
  return n;
}

TEST(Watchdog, EndsOnlyWhenMoreThanTheLimitHasPassed) {
  app_logs().clear();
  // Elapsed times seen at successive tests: exactly the limit does not end the process.
  const std::vector<double> elapsed = {10.0, 89.999999, 90.0, 90.000001, 95.0};
  std::size_t tests = 0;
  std::size_t lines_at_end = 0;
  try {
    heartbeat_watcher(
        WatchdogTiming{1ms, 90.0}, [&] { return elapsed.at(tests++); },
        [&] {
          lines_at_end = watchdog_lines();
          throw Ended{};
        });
  } catch (const Ended&) {
  }
  EXPECT_EQ(tests, 4u);
  EXPECT_EQ(lines_at_end, 1u) << "the line is logged before the process ends";
}

TEST(Watchdog, KeepsTestingWhenTheProcessOutlivesTheSignal) {
  app_logs().clear();
  int ends = 0;
  try {
    heartbeat_watcher(WatchdogTiming{1ms, 90.0}, [] { return 100.0; }, [&] {
      if (++ends == 3) throw Ended{};
    });
  } catch (const Ended&) {
  }
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(watchdog_lines(), 3u);
}

// The program's watchdog reads the real clock through seconds_since_heartbeat(): it counts
// from the last heartbeat, and the loop on it ends only once the limit has passed. Bounds
// taken around each step, never a race with the clock.
TEST(Watchdog, TheRealClockCountsFromTheLastHeartbeat) {
  using Seconds = std::chrono::duration<double>;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(to_reply_json(heartbeat()), R"({"status":"ok"})");
  std::this_thread::sleep_for(30ms);
  const double idle = seconds_since_heartbeat();
  EXPECT_GE(idle, 0.0299);
  EXPECT_LE(idle, Seconds(std::chrono::steady_clock::now() - before).count() + 2e-6);

  const auto again = std::chrono::steady_clock::now();
  heartbeat();
  const double fresh = seconds_since_heartbeat();
  EXPECT_LE(fresh, Seconds(std::chrono::steady_clock::now() - again).count() + 2e-6) << "a beat starts the count again";

  double idle_at_end = 0;
  try {
    heartbeat_watcher(WatchdogTiming{5ms, 0.2}, [&] {
      idle_at_end = seconds_since_heartbeat();
      throw Ended{};
    });
  } catch (const Ended&) {
  }
  EXPECT_GT(idle_at_end, 0.2) << "ended before the limit";
}

TEST(RestartScript, ExactBytesOfBothForms) {
  EXPECT_EQ(restart_script_text("C:\\Program Files\\Kestrava\\Kestrava.exe", false),
            "WScript.Sleep 3000\r\n"
            "Set ws = CreateObject(\"WScript.Shell\")\r\n"
            "ws.run \"\"\"C:\\Program Files\\Kestrava\\Kestrava.exe\"\"\", 0\r\n");
  EXPECT_EQ(restart_script_text("C:\\My Apps\\main.py", true),
            "WScript.Sleep 3000\r\n"
            "Set ws = CreateObject(\"WScript.Shell\")\r\n"
            "ws.run \"cmd /c Kestrava.bat\", 0\r\n");
}

TEST(RestartScript, DevelopmentLaunchByTheStartPathsFileName) {
  struct Case {
    const char* start_path;
    bool development;
  } cases[] = {
      {"kestrava", false},
      {"./build/kestrava", false},
      {"/opt/my apps/bin/kestrava", false},
      {"C:\\Program Files\\Kestrava\\Kestrava.exe", false},
      {"KESTRAVA.EXE", false},
      {"main.py", true},
      {"C:\\dev\\Kestrava\\main.py", true},
      {"/home/u/kestrava/run_dev.sh", true},
      {"kestrava-dev", true},
      {"C:\\dev\\Kestrava\\build\\kestrava-debug.exe", true},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_development_launch(c.start_path), c.development) << c.start_path;
}

// The start path as Windows Script Host reads it back from the file: a path beyond ASCII in
// UTF-16LE after the mark (an emoji as a surrogate pair); an ASCII script byte for byte as
// before, whatever the ANSI code page.
TEST(RestartScript, EveryStartPathReadsBackAsWrittenAndAnAsciiScriptKeepsItsBytes) {
  testing::TempWorkdir w;
  const std::string head = "WScript.Sleep 3000\r\nSet ws = CreateObject(\"WScript.Shell\")\r\n";
  struct Case {
    const char* start_path;
    const char* last_line;  // {} for the start path
    bool marked;
  } cases[] = {
      {"C:\\Users\\ユーザー\\ビデオ\\kestrava.exe", "ws.run \"\"\"{}\"\"\", 0\r\n", true},
      {"C:\\動画 😀 置き場\\𠮷\\Kestrava.exe", "ws.run \"\"\"{}\"\"\", 0\r\n", true},
      {"C:\\Program Files\\Kestrava\\kestrava.exe", "ws.run \"\"\"{}\"\"\", 0\r\n", false},
      {"C:\\開発\\main.py", "ws.run \"cmd /c Kestrava.bat\", 0\r\n", false},  // the path is not in it
  };
  for (const auto& c : cases) {
    const std::string bytes = testing::read_file(write_restart_script(c.start_path));
    std::string last = c.last_line;
    if (auto at = last.find("{}"); at != std::string::npos) last.replace(at, 2, c.start_path);
    EXPECT_EQ(bytes.starts_with("\xFF\xFE"), c.marked) << c.start_path;
    EXPECT_EQ(testing::script_host_text(bytes), head + last) << c.start_path;
    if (!c.marked) {
      EXPECT_EQ(bytes, head + last) << c.start_path;
    }
  }
  // The emoji's surrogate pair as the file holds it (U+1F600: D83D DE00, little-endian).
  EXPECT_NE(restart_script_bytes("😀").find(std::string("\x3D\xD8\x00\xDE", 4)), std::string::npos);
}

TEST(RestartScript, WrittenInTheWorkingDirectoryAndReplacedByTheNext) {
  testing::TempWorkdir w;
  const std::string first = write_restart_script("/opt/my apps/bin/kestrava");
  const std::string second = write_restart_script("/home/u/dev/main.py");
  EXPECT_EQ(first, (w.path() / "temp_restart.vbs").string());
  EXPECT_EQ(second, first);
  EXPECT_EQ(testing::read_file(first),
            "WScript.Sleep 3000\r\nSet ws = CreateObject(\"WScript.Shell\")\r\nws.run \"cmd /c Kestrava.bat\", 0\r\n");

  // A script that cannot be written is a failure (the host answers 500), nothing half-done.
  std::filesystem::remove(first);
  std::filesystem::create_directory(first);
  EXPECT_THROW(write_restart_script("kestrava"), std::runtime_error);
}

}  // namespace
}  // namespace kestrava
