// The folder watcher and the scan of one folder through the real program (also kestrava.exe
// under Wine, where ReadDirectoryChangesW does the watching): a file copied into a listed
// folder is registered by a scan of that folder alone, a file removed keeps its record as it
// was, and the routes beside the settings answer as documented.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/log_wait.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

std::string query_text(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

json get_json(ServerUnderTest& s, const std::string& path) { return json::parse(s.get(path)->body); }

// Waits until the watcher has taken in `n` watched folders (it reads the settings every few seconds).
bool watching(ServerUnderTest& s, std::size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (get_json(s, "/api/watch-status")["watched"].size() == n) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

std::vector<std::string> messages_after(const json& logs, std::size_t skip) {
  std::vector<std::string> out;
  for (std::size_t i = skip; i < logs["logs"].size(); ++i) out.push_back(logs["logs"][i].get<std::string>().substr(11));
  return out;
}

TEST(FolderWatchApi, AFileCopiedInIsRegisteredByAScanOfItsFolderAloneAndARemovedOneKeepsItsRecord) {
  ServerUnderTest s;
  const fs::path a = s.scratch() / "動画A", b = s.scratch() / "B";
  write_file(a / "old.mp4", "old");
  write_file(b / "b.mp4", "bb");
  ASSERT_EQ(s.post_json("/api/settings", json{{"video_dir", program_path(a) + "\n" + program_path(b)}}.dump())->status, 200);
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 2件", 30s)) << s.get("/api/logs")->body;
  const json before = get_json(s, "/api/videos");
  ASSERT_EQ(s.post_json("/api/watch-settings", R"({"enabled": true, "quiet_ms": 200, "size_look_ms": 100})")->status, 200);
  ASSERT_TRUE(watching(s, 2)) << s.get("/api/watch-status")->body;
  const std::size_t lines_before = get_json(s, "/api/logs")["logs"].size();

  fs::remove(a / "old.mp4");
  write_file(s.scratch() / "new.mp4", "a new video");
  fs::copy_file(s.scratch() / "new.mp4", a / "new.mp4");

  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 1件", 60s)) << s.get("/api/logs")->body;
  EXPECT_EQ(messages_after(get_json(s, "/api/logs"), lines_before),
            (std::vector<std::string>{"▶ スキャンを開始します...", "📁 検索中: " + program_path(a),
                                      "■ スキャン終了！ 新規追加: 1件"}));
  const json after = get_json(s, "/api/videos");
  ASSERT_EQ(after.size(), 3u);
  for (const json& v : before) EXPECT_NE(std::find(after.begin(), after.end(), v), after.end()) << v.dump();
}

TEST(FolderWatchApi, TheScanOfOneFolderTakesAListedFolderHoweverWrittenAndRefusesAnyOther) {
  ServerUnderTest s;
  const fs::path a = s.scratch() / "A", b = s.scratch() / "B";
  write_file(a / "a.mp4", "a");
  write_file(b / "b.mp4", "b");
  ASSERT_EQ(s.post_json("/api/settings", json{{"video_dir", program_path(a) + "," + program_path(b)}}.dump())->status, 200);

  const auto refused = s.get("/api/start-scan?folder=" + query_text(program_path(s.scratch() / "C")));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422);
  EXPECT_EQ(json::parse(refused->body)["error"],
            "「" + program_path(s.scratch() / "C") + "」は登録されている動画フォルダではありません。設定の動画フォルダに登録してからスキャンしてください。");

  const auto started = s.get("/api/start-scan?folder=" + query_text(program_path(b) + (testing_windows_build() ? "\\" : "/")));
  ASSERT_TRUE(started);
  EXPECT_EQ(started->body, R"({"message":"開始しました"})");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 1件", 30s)) << s.get("/api/logs")->body;
  EXPECT_EQ(messages_after(get_json(s, "/api/logs"), 0),
            (std::vector<std::string>{"▶ スキャンを開始します...", "📁 検索中: " + program_path(b),
                                      "■ スキャン終了！ 新規追加: 1件"}));
}

TEST(FolderWatchApi, TheSwitchAndTheTimesAreKeptBesideTheSettingsAndAMissingOrRemovedFolderIsReported) {
  ServerUnderTest s;
  const json defaults = get_json(s, "/api/watch-settings");
  EXPECT_EQ(defaults, json::parse(R"({"enabled":true,"quiet_ms":10000,"size_look_ms":3000,"check_period_ms":600000,"retry_ms":2000})"));
  const auto bad = s.post_json("/api/watch-settings", R"({"enabled": true, "quiet_ms": -5})");
  EXPECT_EQ(bad->status, 422);
  EXPECT_EQ(get_json(s, "/api/watch-settings"), defaults) << "a refused body changes nothing";

  const std::string missing = program_path(s.scratch() / "無い");
  const fs::path present = s.scratch() / "ある";
  fs::create_directories(present);
  const std::string folders = missing + "\n" + program_path(present);
  ASSERT_EQ(s.post_json("/api/settings", json{{"video_dir", folders}}.dump())->status, 200);
  const auto off = s.post_json("/api/watch-settings", R"({"enabled": false, "quiet_ms": 500})");
  EXPECT_EQ(json::parse(off->body)["quiet_ms"], 500);
  EXPECT_EQ(get_json(s, "/api/settings"), json::parse(json{{"video_dir", folders}, {"thumb_size", 640}}.dump()))
      << "the settings route's reply is as it was";
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  json status;
  while (std::chrono::steady_clock::now() < deadline) {
    status = get_json(s, "/api/watch-status");
    if (!status["enabled"].get<bool>()) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(status["enabled"].get<bool>());
  EXPECT_TRUE(status["unwatched"].empty());

  s.post_json("/api/watch-settings", R"({"enabled": true})");
  while (std::chrono::steady_clock::now() < deadline) {
    status = get_json(s, "/api/watch-status");
    if (!status["unwatched"].empty()) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(status["unwatched"].size(), 1u) << status.dump();
  EXPECT_EQ(status["unwatched"][0]["folder"], missing);
  EXPECT_FALSE(status["unwatched"][0]["reason"].get<std::string>().empty());
  EXPECT_EQ(get_json(s, "/api/watch-settings")["quiet_ms"], 500) << "a time left out keeps its value";

  // A watched folder that goes away is reported too; the program goes on serving.
  ASSERT_TRUE(watching(s, 1)) << get_json(s, "/api/watch-status").dump();
  fs::remove_all(present);
  while (std::chrono::steady_clock::now() < deadline + 30s) {
    status = get_json(s, "/api/watch-status");
    if (status["unwatched"].size() == 2) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(status["unwatched"].size(), 2u) << status.dump();
  EXPECT_EQ(status["unwatched"][1]["folder"], program_path(present));
  EXPECT_TRUE(status["watched"].empty());
}

}  // namespace
}  // namespace kestrava::testing
