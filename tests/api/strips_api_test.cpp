// Film strips through the real program: the task over scanned clips, the list of videos that
// have one, the strip served from the thumbnail mount, its removal with the record's frames,
// and the frame count's bounds on the setting's own route.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "support/log_wait.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

void make_clip(const fs::path& out) {
  const std::string cmd =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=10:duration=2 -c:v libx264 -preset ultrafast "
      "-pix_fmt yuv420p '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

json strips(ServerUnderTest& s) {
  auto r = s.get("/api/strips");
  if (!r) return json("(no reply)");
  EXPECT_EQ(r->status, 200) << r->body;
  return json::parse(r->body);
}

json ids(std::vector<int> list) { return json{{"ids", list}, {"frame_width", 160}}; }

void start_strips_and_wait(ServerUnderTest& s) {
  ASSERT_EQ(s.get("/api/start-strips")->body, R"({"message":"開始しました"})");
  ASSERT_TRUE(wait_for_log(s, "■ フィルムストリップ生成処理を終了しました。", 60s));
}

TEST(StripsApi, TheTaskMakesStripsOfTheSetCountThatTheMountServesAndTheListNames) {
  ServerUnderTest s;
  const fs::path videos = s.scratch() / "videos";
  fs::create_directories(videos);
  make_clip(videos / "a.mp4");
  make_clip(videos / "b.mp4");
  write_file(videos / "c.mp4", "not a video\n");
  ASSERT_EQ(s.post_json("/api/settings", json{{"video_dir", program_path(videos)}, {"thumb_size", 160}}.dump())->status, 200);
  ASSERT_EQ(s.post_json("/api/strip-settings", R"({"frame_count":8})")->body, R"({"status":"success","message":"保存しました"})");
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 3件", 20s));
  EXPECT_EQ(strips(s), ids({}));

  start_strips_and_wait(s);
  EXPECT_TRUE(wait_for_log(s, "  開けません: " + program_path(videos / "c.mp4") + ": 動画として読めない内容です", 1s));
  EXPECT_TRUE(wait_for_log(s, "  作成: 2件 / 開けません: 1件 / ファイルなし: 0件 / 作成済み: 0件", 1s));
  EXPECT_EQ(strips(s), ids({1, 2}));

  auto r = s.get("/thumbnails/strips/2.jpg");
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "image/jpeg");
  const std::vector<unsigned char> bytes(r->body.begin(), r->body.end());
  const cv::Mat strip = cv::imdecode(bytes, cv::IMREAD_COLOR);
  EXPECT_EQ(strip.cols, 8 * 160);
  EXPECT_EQ(strip.rows, 120);
  EXPECT_EQ(s.get("/thumbnails/strips/3.jpg")->status, 404);
  // A second run finds both made and the third still unreadable.
  start_strips_and_wait(s);
  EXPECT_TRUE(wait_for_log(s, "  作成: 0件 / 開けません: 1件 / ファイルなし: 0件 / 作成済み: 2件", 1s));
}

// Hide, delete, unregister and the cleanup take the strip with the frames; a hidden video that
// is shown again has none until the task makes it again.
TEST(StripsApi, TheFourRemovalsTakeTheStripAwayAndARestoredVideoGetsANewOne) {
  ServerUnderTest s;
  const fs::path videos = s.scratch() / "videos";
  fs::create_directories(videos);
  for (const char* name : {"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4"}) make_clip(videos / name);
  ASSERT_EQ(s.post_json("/api/settings", json{{"video_dir", program_path(videos)}, {"thumb_size", 160}}.dump())->status, 200);
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 5件", 20s));
  start_strips_and_wait(s);
  ASSERT_EQ(strips(s), ids({1, 2, 3, 4, 5}));
  std::map<std::string, int> id_of;  // by file name
  for (const auto& v : json::parse(s.get("/api/videos")->body)) id_of[v["filename"].get<std::string>()] = v["id"].get<int>();
  ASSERT_EQ(id_of.size(), 5u);
  const auto named = [&](const char* name) { return R"({"video_ids":[)" + std::to_string(id_of[name]) + "]}"; };
  s.post_json("/api/videos/remove_from_db", named("1.mp4"));
  s.post_json("/api/videos/delete", named("2.mp4"));
  s.post_json("/api/videos/reset_registration", named("3.mp4"));
  fs::remove(videos / "4.mp4");
  s.get("/api/clean-ghosts");
  ASSERT_TRUE(wait_for_log(s, "■ 整理完了！存在しない 1 件の動画をDBから削除しました。", 20s));
  const auto strip_file = [&](const char* name) { return s.file("thumbnails/strips/" + std::to_string(id_of[name]) + ".jpg"); };
  for (const char* gone : {"1.mp4", "2.mp4", "3.mp4", "4.mp4"}) EXPECT_FALSE(fs::exists(strip_file(gone))) << gone;
  EXPECT_TRUE(fs::exists(strip_file("5.mp4")));
  EXPECT_EQ(strips(s), ids({id_of["5.mp4"]}));

  s.post_json("/api/videos/restore_from_db", named("1.mp4"));
  EXPECT_EQ(strips(s), ids({id_of["5.mp4"]}));
  start_strips_and_wait(s);
  EXPECT_TRUE(wait_for_log(s, "  作成: 1件 / 開けません: 0件 / ファイルなし: 0件 / 作成済み: 1件", 1s));
  std::vector<int> expected = {id_of["1.mp4"], id_of["5.mp4"]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(strips(s), ids(expected));
}

TEST(StripSettingsApi, TheFrameCountKeepsItsBoundsBesideAnUnchangedSettingsReply) {
  ServerUnderTest s;
  EXPECT_EQ(json::parse(s.get("/api/strip-settings")->body), json::parse(R"({"frame_count":24,"min":8,"max":64})"));
  struct Case {
    std::string body;
    int status;
    std::string reply;
    int stored;  // what GET gives afterwards
  };
  const std::vector<Case> cases = {
      {R"({"frame_count":7})", 200, R"({"error":"フィルムストリップのコマ数は 8 から 64 の間で指定してください（指定値: 7）"})", 24},
      {R"({"frame_count":65})", 200, R"({"error":"フィルムストリップのコマ数は 8 から 64 の間で指定してください（指定値: 65）"})", 24},
      {R"({"frame_count":8})", 200, R"({"status":"success","message":"保存しました"})", 8},
      {R"({"frame_count":64})", 200, R"({"status":"success","message":"保存しました"})", 64},
      {R"({"frame_count":-1})", 200, R"({"error":"フィルムストリップのコマ数は 8 から 64 の間で指定してください（指定値: -1）"})", 64},
      {R"({"frame_count":"32"})", 422, "", 64},
      {R"({})", 422, "", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = s.post_json("/api/strip-settings", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    if (!c.reply.empty()) {
      EXPECT_EQ(json::parse(r->body), json::parse(c.reply));
    }
    EXPECT_EQ(json::parse(s.get("/api/strip-settings")->body)["frame_count"], c.stored);
  }
  // The settings route's reply keeps its two fields.
  const json settings = json::parse(s.get("/api/settings")->body);
  EXPECT_EQ(settings.size(), 2u) << settings.dump();
  EXPECT_TRUE(settings.contains("video_dir") && settings.contains("thumb_size"));
}

}  // namespace
}  // namespace kestrava::testing
