// Videos as a Windows user has them, through the real server: a library under a folder whose
// path is longer than the 260 characters of the old Windows limit, and a clip of each codec a
// library holds (AV1 included), whose frame images must be the very bytes this machine's own
// frame reader makes. They run against the Linux build in `make test` and against
// kestrava.exe under Wine in `make test-windows`, where the frames come from the Windows
// libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/log_wait.h"
#include "support/server_harness.h"
#include "store/settings.h"
#include "support/test_env.h"
#include "thumbnailer/frame_positions.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

void encode(const fs::path& out, const std::string& codec_args, int seconds = 2) {
  fs::create_directories(out.parent_path());
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=" +
                          std::to_string(seconds) + " " + codec_args + " -pix_fmt yuv420p '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::map<std::string, json> listed_by_name(ServerUnderTest& s) {
  std::map<std::string, json> by_name;
  for (const auto& v : json::parse(s.get("/api/videos")->body)) by_name[v["filename"].get<std::string>()] = v;
  return by_name;
}

TEST(MediaPaths, AVideoUnderAFolderOfMoreThan300CharactersIsScannedThumbnailedPlayedRevealedAndDeleted) {
  ServerUnderTest s;
  // Five levels of 60 characters, Japanese and Latin, below the test's own folder; names that
  // no ANSI code page spells (an emoji, a character beyond the BMP), so that a path that went
  // through code page 932 is caught as well.
  fs::path deep = s.scratch() / "長いパス";
  for (int level = 1; level <= 5; ++level)
    deep /= "第" + std::to_string(level) + "階層の動画フォルダ_" + std::string(45, static_cast<char>('a' + level));
  const fs::path kept = deep / "残す動画🎬𠮷.mp4";
  const fs::path doomed = deep / "消す動画.mp4";
  encode(kept, "-c:v libx264 -g 10");
  encode(doomed, "-c:v libx264 -g 10");
  ASSERT_GT(program_path(kept).size(), 300u);

  s.post_json("/api/settings", json{{"video_dir", program_path(s.scratch() / "長いパス")}}.dump());
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 2件", 30s)) << logs_of(s);
  auto by_name = listed_by_name(s);
  ASSERT_TRUE(by_name.count("残す動画🎬𠮷.mp4") && by_name.count("消す動画.mp4")) << s.get("/api/videos")->body;
  EXPECT_EQ(by_name["残す動画🎬𠮷.mp4"]["file_path"], program_path(kept));
  EXPECT_GT(by_name["残す動画🎬𠮷.mp4"]["file_size"].get<double>(), 0.0) << "its status was read";

  s.get("/api/start-thumbnails");
  ASSERT_TRUE(wait_for_log(s, "■ サムネイル生成処理を終了しました。", 60s)) << logs_of(s);
  for (const auto& [name, v] : listed_by_name(s)) {
    const std::string id = std::to_string(v["id"].get<std::int64_t>());
    EXPECT_TRUE(v["has_thumbnail"].get<bool>()) << name << "\n" << s.get("/api/logs")->body;
    EXPECT_TRUE(fs::is_regular_file(s.workdir() / "thumbnails" / (id + "_5.jpg"))) << name;
  }

  const std::string kept_id = std::to_string(by_name["残す動画🎬𠮷.mp4"]["id"].get<std::int64_t>());
  auto reveal = s.post_json("/api/videos/" + kept_id + "/open_folder", "");
  ASSERT_TRUE(reveal);
  EXPECT_EQ(reveal->body, R"({"status":"success"})");
  if (!testing_windows_build()) {
    // Playing needs the shell's file associations, which a bare Wine prefix lacks.
    auto play = s.get("/api/play/" + kept_id);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->body, R"({"status":"playing"})");
    ASSERT_TRUE(s.wait_for_xdg_open_calls(3, 15s));  // the browser, the reveal and the play
    const auto calls = s.xdg_open_calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), kept.string()), 1) << ::testing::PrintToString(calls);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), deep.string()), 1) << ::testing::PrintToString(calls);
  }

  auto deleted = s.post_json("/api/videos/delete", json{{"video_ids", {by_name["消す動画.mp4"]["id"]}}}.dump());
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->body, R"({"status":"success"})");
  EXPECT_FALSE(fs::exists(doomed));
  EXPECT_TRUE(fs::exists(kept));
}

// The frame images of each codec, made by the program under test, against those this
// machine's reader makes of the same file: under Wine that is the Windows build's FFmpeg
// (with dav1d for AV1), libjpeg-turbo and OpenCV against Debian's.
TEST(MediaPaths, FramesOfEveryCodecAreTheBytesThisMachinesReaderMakes) {
  ServerUnderTest s;
  const fs::path library = s.scratch() / "コーデック";
  const std::map<std::string, std::string> clips = {
      {"av1.mp4", "-c:v libaom-av1 -cpu-used 8 -row-mt 1 -g 20 -b:v 200k"},
      {"h264.mp4", "-c:v libx264 -bf 2 -g 20"},
      {"hevc.mkv", "-c:v libx265 -x265-params keyint=20:log-level=none"},
      {"vp9.mkv", "-c:v libvpx-vp9 -g 20 -deadline realtime -cpu-used 8 -b:v 200k"},
      {"mpeg4.avi", "-c:v mpeg4 -g 15"},
  };
  for (const auto& [name, args] : clips) encode(library / name, args);
  s.post_json("/api/settings", json{{"video_dir", program_path(library)}}.dump());
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 5件", 30s)) << logs_of(s);
  s.get("/api/start-thumbnails");
  ASSERT_TRUE(wait_for_log(s, "■ サムネイル生成処理を終了しました。", 120s)) << logs_of(s);

  // This machine's reader writes its images below a folder of its own.
  const fs::path here = s.scratch() / "here";
  fs::create_directories(here / kThumbnailDir);
  const fs::path before = fs::current_path();
  fs::current_path(here);
  for (const auto& [name, v] : listed_by_name(s)) {
    const std::int64_t id = v["id"].get<std::int64_t>();
    EXPECT_TRUE(v["has_thumbnail"].get<bool>()) << name << "\n" << s.get("/api/logs")->body;
    const SampleResult made = sample_video((library / name).string(), id, kDefaultThumbSize,
                                           fixed_positions, [] { return false; });
    ASSERT_TRUE(made.written) << name;
    for (int n = 1; n <= 5; ++n) {
      const std::string image = frame_image_path(id, n);
      EXPECT_FALSE(read_file(here / image).empty()) << name << ": frame " << n;
      EXPECT_TRUE(read_file(s.workdir() / image) == read_file(here / image)) << name << ": frame " << n;
    }
    EXPECT_TRUE(read_file(s.workdir() / cover_image_path(id)) == read_file(here / cover_image_path(id))) << name;
  }
  fs::current_path(before);
}

}  // namespace
}  // namespace kestrava::testing
