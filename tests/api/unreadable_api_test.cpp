// What the real program says about what it cannot read: a folder of the library that cannot
// be listed is logged with its reason while the scan goes on, and so is a video file that
// generation cannot open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "support/log_wait.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// True when a line of the activity log, after its stamp, is `message`.
bool logged(ServerUnderTest& s, const std::string& message) {
  const json logs = json::parse(s.get("/api/logs")->body);
  for (const auto& line : logs["logs"])
    if (line.get<std::string>().ends_with("] " + message)) return true;
  return false;
}

void make_clip(const fs::path& out) {
  fs::create_directories(out.parent_path());
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=10:duration=1 "
                          "-c:v libx264 -preset ultrafast -pix_fmt yuv420p " + shell_quote(out.string());
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Mode 000 binds the superuser only without the capabilities that override access rights:
// the program is then started through setpriv with them out of its bounding set.
const char* kDropOverride = "setpriv --bounding-set -dac_override,-dac_read_search";

TEST(UnreadableApi, AFolderTheScanCannotReadIsLoggedWithItsReasonAndTheScanGoesOn) {
  ServerUnderTest s(ServerUnderTest::later);
  const fs::path library = s.scratch() / "library";
  const fs::path locked = library / "鍵付き";
  make_clip(library / "open.mp4");
  make_clip(locked / "hidden.mp4");
  make_clip(library / "later" / "after.mp4");
  fs::permissions(locked, fs::perms::none);
  struct Restore {
    fs::path p;
    ~Restore() { fs::permissions(p, fs::perms::owner_all); }
  } restore{locked};

  // Under Wine the launcher is what reads the folder (Wine lists folders in the program's
  // own process), so it is the one started without the capabilities.
  const std::string launcher = launcher_of_program();
  if (::geteuid() == 0) {
    const std::string probe = std::string(kDropOverride) + " ls " + shell_quote(locked.string()) + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0)
      GTEST_SKIP() << "this superuser cannot drop the capabilities that override access rights";
    const fs::path wrapper = s.scratch() / "without-override";
    const std::string wrapped = launcher.empty() ? program_under_test() : launcher;
    write_file(wrapper, "#!/bin/sh\nexec " + std::string(kDropOverride) + " " + shell_quote(wrapped) + " \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    if (launcher.empty()) s.options().program = wrapper.string();
    else ::setenv("KESTRAVA_LAUNCHER", wrapper.c_str(), 1);
  }
  {
    // The launcher of the later tests is the usual one again, whatever start() does.
    struct LauncherBack {
      const std::string& launcher;
      ~LauncherBack() {
        if (!launcher.empty()) ::setenv("KESTRAVA_LAUNCHER", launcher.c_str(), 1);
      }
    } back{launcher};
    s.start();
  }
  s.post_json("/api/settings", json{{"video_dir", program_path(library)}}.dump());
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 2件", 30s)) << logs_of(s);
  EXPECT_TRUE(logged(s, "  フォルダを読めません: " + program_path(locked) + ": アクセスが拒否されました"))
      << s.get("/api/logs")->body;
  std::set<std::string> names;
  for (const auto& v : json::parse(s.get("/api/videos")->body)) names.insert(v["filename"].get<std::string>());
  EXPECT_EQ(names, (std::set<std::string>{"open.mp4", "after.mp4"}));
}

TEST(UnreadableApi, AVideoGenerationCannotOpenIsLoggedWithItsReason) {
  ServerUnderTest s;
  const fs::path library = s.scratch() / "library";
  make_clip(library / "good.mp4");
  write_file(library / "broken.mp4", std::string(4096, '\x5a'));
  const std::string dir = program_path(library);
  s.post_json("/api/settings", json{{"video_dir", dir}}.dump());
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 2件", 30s)) << logs_of(s);
  s.get("/api/start-thumbnails");
  ASSERT_TRUE(wait_for_log(s, "■ サムネイル生成処理を終了しました。", 60s)) << logs_of(s);
  const std::string sep = testing_windows_build() ? "\\" : "/";
  EXPECT_TRUE(logged(s, "  開けません: " + dir + sep + "broken.mp4: 動画として読めない内容です"))
      << s.get("/api/logs")->body;
}

}  // namespace
}  // namespace kestrava::testing
