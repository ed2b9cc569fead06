// The journal of completed sets through the real program: a reader's cursor over a
// generation and a rebuild of two small clips, and the cursors the route refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/log_wait.h"
#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

void make_clip(const fs::path& out, const std::string& source) {
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i " + source +
                          " -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

json completed(ServerUnderTest& s, const std::string& after) {
  auto r = s.get("/api/thumbnails/completed" + after);
  if (!r) return json("(no reply)");
  EXPECT_EQ(r->status, 200) << after << ": " << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << after;
  return json::parse(r->body);
}

TEST(ThumbnailsApi, ACursorFollowsTheSetsAGenerationAndARebuildComplete) {
  ServerUnderTest s;
  const fs::path videos = s.scratch() / "videos";
  fs::create_directories(videos);
  make_clip(videos / "a.mp4", "testsrc=size=160x120:rate=10:duration=2");
  make_clip(videos / "b.mp4", "mandelbrot=size=160x120:rate=10,trim=duration=2");
  // Nothing made yet: the start cursor is 0, whichever way it is asked for.
  for (const char* start : {"", "?after=0", "?after=latest"})
    EXPECT_EQ(completed(s, start), json::parse(R"({"ids":[],"next":0})")) << start;

  ASSERT_EQ(s.post_json("/api/settings", R"({"video_dir":")" + videos.string() + R"(","thumb_size":160})")->status, 200);
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 2件", 20s));
  s.get("/api/start-thumbnails");
  ASSERT_TRUE(wait_for_log(s, "■ サムネイル生成処理を終了しました。", 60s));
  s.post_json("/api/videos/rebuild_thumbnails", R"({"video_ids":[2]})");
  ASSERT_TRUE(wait_for_log(s, "■ サムネイル再生成処理を終了しました。", 60s));

  struct Case {
    const char* after;
    const char* reply;
  } cases[] = {
      {"?after=0", R"({"ids":[1,2,2],"next":3})"},
      {"?after=1", R"({"ids":[2,2],"next":3})"},
      {"?after=3", R"({"ids":[],"next":3})"},
      {"?after=latest", R"({"ids":[],"next":3})"},
      {"?after=+2", R"({"ids":[2],"next":3})"},
      // A cursor the journal never gave (a run of the program before this one) cannot be followed.
      {"?after=4", R"({"ids":[],"next":3,"too_old":true})"},
      {"?after=9223372036854775807", R"({"ids":[],"next":3,"too_old":true})"},
  };
  for (const Case& c : cases) EXPECT_EQ(completed(s, c.after), json::parse(c.reply)) << c.after;
  // Both sets are made: what the journal named is what the catalogue says.
  for (const auto& v : json::parse(s.get("/api/videos")->body)) EXPECT_TRUE(v["has_thumbnail"].get<bool>()) << v.dump();
}

// The Linux program loads its decode side when a video is first read: without the module
// beside it, it starts and serves as ever, each task that reads videos (thumbnails, the
// metadata refresh, film strips) ends with one line saying so, no file taken for one that did
// not open, and the remux for the page's player refuses with the same words.
TEST(ThumbnailsApi, WithoutItsDecodeModuleTheProgramServesAndVideoTasksEndSayingSo) {
  if (testing_windows_build()) GTEST_SKIP() << "the Windows program links its decode side in";
  ServerUnderTest s(ServerUnderTest::later);
  const fs::path alone = s.scratch() / "alone";
  fs::create_directories(alone);
  fs::copy_file(program_under_test(), alone / "kestrava");
  s.options().program = (alone / "kestrava").string();
  s.start();
  const fs::path videos = s.scratch() / "videos";
  fs::create_directories(videos);
  make_clip(videos / "a.mp4", "testsrc=size=160x120:rate=10:duration=1");
  ASSERT_EQ(s.post_json("/api/settings", R"({"video_dir":")" + videos.string() + R"(","thumb_size":160})")->status, 200);
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 1件", 20s));

  const std::string told =
      "エラー: 動画を読むためのモジュールを読み込めません (" + (alone / "kestrava-video.so").string() + " がありません)";
  const auto times_told = [&] {
    const json lines = json::parse(logs_of(s))["logs"];
    return std::count_if(lines.begin(), lines.end(), [&](const json& l) { return l.get<std::string>().ends_with("] " + told); });
  };
  long expected = 0;
  for (const char* task : {"/api/start-thumbnails", "/api/update-metadata", "/api/start-strips"}) {
    s.get(task);
    ++expected;
    for (auto until = std::chrono::steady_clock::now() + 30s;
         times_told() < expected && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(20ms);
    EXPECT_EQ(times_told(), expected) << task << "\n" << logs_of(s);
  }

  // The page's player is told the same through the remux's refusal.
  const json listed_first = json::parse(s.get("/api/videos")->body);
  ASSERT_EQ(listed_first.size(), 1u);
  auto remux = s.get("/api/videos/" + std::to_string(listed_first[0]["id"].get<std::int64_t>()) + "/stream?remux=mp4");
  ASSERT_TRUE(remux);
  EXPECT_EQ(remux->status, 415);
  EXPECT_EQ(json::parse(remux->body), (json{{"error", told.substr(std::string("エラー: ").size())}}));

  EXPECT_TRUE(s.running());
  EXPECT_EQ(s.get("/api/heartbeat")->status, 200);
  EXPECT_EQ(json::parse(s.get("/api/videos/unreadable")->body), json::array());
  EXPECT_EQ(json::parse(s.get("/api/strips")->body)["ids"], json::array());
  const json listed = json::parse(s.get("/api/videos")->body);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0]["has_thumbnail"].get<bool>());
}

TEST(ThumbnailsApi, ACursorOutsideItsFormIsRefusedAndOnlyGetIsServed) {
  ServerUnderTest s;
  for (const char* bad : {"-1", "abc", "1.5", "", "1e3", "LATEST", "99999999999999999999", "0x10", " 1"}) {
    auto r = s.get(std::string("/api/thumbnails/completed?after=") + bad);
    ASSERT_TRUE(r) << bad;
    EXPECT_EQ(r->status, 422) << bad << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << bad;
    const json detail = json::parse(r->body)["detail"];
    ASSERT_EQ(detail.size(), 1u) << r->body;
    EXPECT_EQ(detail[0]["loc"], json::parse(R"(["query","after"])")) << bad;
    EXPECT_EQ(detail[0]["msg"], "Input should be a non-negative integer or 'latest'") << bad;
    EXPECT_EQ(detail[0]["input"], bad) << bad;
  }
  for (const char* method : {"POST", "PUT", "DELETE"}) {
    httplib::Request req;
    req.method = method;
    req.path = "/api/thumbnails/completed";
    if (std::string(method) != "DELETE") {
      req.body = "{}";
      req.set_header("Content-Type", "application/json");
    }
    auto r = s.new_client()->send(req);
    ASSERT_TRUE(r) << method;
    EXPECT_EQ(r->status, 405) << method;
    EXPECT_EQ(r->get_header_value("Allow"), "GET") << method;
  }
  // The request guard stands before it as before every route.
  auto foreign = s.new_client()->Get("/api/thumbnails/completed", {{"Origin", "http://evil.example"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
}

}  // namespace
}  // namespace kestrava::testing
