// The duplicate finder through the real program: a scanned folder with two copies of one
// clip and one other clip, thumbnails, the hash task over the stored sets, then the groups.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/raw_sql.h"
#include "support/log_wait.h"
#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void make_clip(const fs::path& out, const std::string& source) {
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i " + source +
                          " -c:v libx264 -pix_fmt yuv420p '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(DuplicatesApi, CopiesOfOneClipFormAGroupAndOtherClipsDoNot) {
  ServerUnderTest s;
  const fs::path videos = s.scratch() / "videos";
  fs::create_directories(videos / "copy");
  make_clip(videos / "a.mp4", "testsrc=size=320x240:rate=25:duration=4");
  make_clip(videos / "c.mp4", "mandelbrot=size=320x240:rate=25,trim=duration=4");
  // The copy is encoded again at another size: other bytes, the same pictures.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i '" + (videos / "a.mp4").string() +
                         "' -vf scale=240:180 -c:v libx264 -crf 30 '" + (videos / "copy" / "a.mkv").string() + "'")
                            .c_str()),
            0);
  ASSERT_EQ(s.post_json("/api/settings", R"({"video_dir":")" + videos.string() + R"(","thumb_size":320})")->status, 200);
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 3件", 20s));
  s.get("/api/start-thumbnails");
  ASSERT_TRUE(wait_for_log(s, "■ サムネイル生成処理を終了しました。", 60s));
  // The generation took the hashes of the decoded frames and what each file is.
  EXPECT_EQ(nlohmann::json::parse(s.get("/api/duplicates")->body)["groups"].size(), 1u);
  const auto media = nlohmann::json::parse(s.get("/api/videos/media")->body);
  ASSERT_EQ(media.size(), 3u) << media.dump();
  EXPECT_EQ(media[0]["width"], 320);
  EXPECT_EQ(media[0]["height"], 240);
  EXPECT_EQ(media[0]["codec"], "h264");
  EXPECT_GT(media[0]["fps"].get<double>(), 24.9);
  // Sets made before the finder existed have no hashes: the hash task takes them from the
  // stored frame images.
  sql_exec("DELETE FROM video_hashes", s.file("app.db"));
  EXPECT_EQ(s.get("/api/duplicates")->body, R"({"groups":[]})");
  s.get("/api/start-hashes");
  ASSERT_TRUE(wait_for_log(s, "■ ハッシュ計算を終了しました。(3 件)", 30s));

  const auto reply = nlohmann::json::parse(s.get("/api/duplicates")->body);
  ASSERT_EQ(reply["groups"].size(), 1u) << reply.dump();
  const auto& group = reply["groups"][0]["videos"];
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0]["filename"], "a.mp4");
  EXPECT_EQ(group[1]["filename"], "a.mkv");
  for (const char* key : {"id", "file_path", "file_size", "duration", "star_count"}) EXPECT_TRUE(group[0].contains(key)) << key;

  // A second run finds nothing left to hash; distance 0 still finds the copy or not, but
  // never the other clip.
  s.get("/api/start-hashes");
  ASSERT_TRUE(wait_for_log(s, "■ ハッシュの計算が必要な動画はありませんでした。", 30s));
  const auto strict = nlohmann::json::parse(s.get("/api/duplicates?distance=0")->body);
  for (const auto& g : strict["groups"])
    for (const auto& v : g["videos"]) EXPECT_NE(v["filename"], "c.mp4");

  // Hidden videos leave their groups.
  const auto id = group[1]["id"].get<long long>();
  s.post_json("/api/videos/remove_from_db", R"({"video_ids":[)" + std::to_string(id) + "]}");
  EXPECT_EQ(s.get("/api/duplicates")->body, R"({"groups":[]})");
}

TEST(DuplicatesApi, DistanceOutsideItsRangeIsRefused) {
  ServerUnderTest s;
  for (const char* bad : {"17", "-1", "abc", "6.5"})
    EXPECT_EQ(s.get(std::string("/api/duplicates?distance=") + bad)->status, 422) << bad;
  for (const char* good : {"0", "16", "+6"})
    EXPECT_EQ(s.get(std::string("/api/duplicates?distance=") + good)->body, R"({"groups":[]})") << good;
  EXPECT_EQ(s.get("/api/videos/media")->body, "[]");
}

}  // namespace
}  // namespace kestrava::testing
