// Lifetime routes through the real program: heartbeat, shutdown by SIGTERM, and restart
// with its script, the helper that starts the program again, and a script that can't be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// SIGTERM on POSIX; on Windows the process ends itself with exit status 15.
bool ended_by_sigterm(std::optional<int> status) {
  if (status && testing_windows_build()) return WIFEXITED(*status) && WEXITSTATUS(*status) == 15;
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM;
}

TEST(LifetimeApi, HeartbeatReplies) {
  ServerUnderTest s;
  auto r = s.get("/api/heartbeat");
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"status":"ok"})");
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
}

TEST(LifetimeApi, ShutdownEndsTheProcessBySigterm) {
  ServerUnderTest s;
  s.get("/api/shutdown");  // the reply may never come
  EXPECT_TRUE(ended_by_sigterm(s.wait_for_exit(10s)));
}

TEST(LifetimeApi, RestartWritesTheScriptEndsAndStartsTheStartPathAgain) {
  struct Case {
    const char* start_dir;
    const char* start_name;
    std::string last_line;  // {start path} stands for the start path
  } cases[] = {
      {"my apps", "kestrava", "ws.run \"\"\"{start path}\"\"\", 0\r\n"},
      {"dev tree", "main.py", "ws.run \"cmd /c Kestrava.bat\", 0\r\n"},
  };
  for (const auto& c : cases) {
    ServerUnderTest server(ServerUnderTest::later);
    // The start path names a stand-in that records where it is started.
    const fs::path start = server.scratch() / c.start_dir / c.start_name;
    const fs::path started = server.scratch() / "started";
    // Written whole, then named: the file appears with its line in it.
    write_file(start, "#!/bin/sh\npwd -P > '" + started.string() + ".part' && mv '" + started.string() + ".part' '" +
                          started.string() + "'\n");
    fs::permissions(start, fs::perms::owner_all);
    server.options().start_path = start.string();
    server.start();

    server.get("/api/restart");
    EXPECT_TRUE(ended_by_sigterm(server.wait_for_exit(10s))) << c.start_name;
    std::string expected_last = c.last_line;
    const std::string marker = "{start path}";
    if (auto at = expected_last.find(marker); at != std::string::npos) expected_last.replace(at, marker.size(), start.string());
    EXPECT_EQ(read_file(server.workdir() / "temp_restart.vbs"),
              "WScript.Sleep 3000\r\nSet ws = CreateObject(\"WScript.Shell\")\r\n" + expected_last)
        << c.start_name;

    // About 3 s later the start path runs again, in the same working directory.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(read_file(started), fs::canonical(server.workdir()).string() + "\n") << c.start_name;
  }
}

TEST(LifetimeApi, UnwritableRestartScriptIs500AndTheProcessGoesOn) {
  ServerUnderTest s(ServerUnderTest::later);
  fs::create_directories(s.workdir() / "temp_restart.vbs");  // in the way of the file
  s.start();
  auto r = s.get("/api/restart");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_TRUE(s.running());
  EXPECT_EQ(s.get("/api/heartbeat")->status, 200);
}

}  // namespace
}  // namespace kestrava::testing
