// The film strip task over small catalogues: what a strip holds (its size, its frames from
// keyframes), what is passed over, told and counted, and a cancel that reaches the reads in flight.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "store/strip_setting.h"
#include "store/unit_of_work.h"
#include "support/logged_messages.h"
#include "support/test_env.h"
#include "tasks/task_status.h"
#include "test_videos.h"
#include "thumbnailer/strip_rules.h"
#include "thumbnailer/strip_task.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

using testing::logged_messages;
using testing::TempWorkdir;
using testing::test_videos;
namespace fs = std::filesystem;

// Clips of the strip's own cases, made once per run: a busy 1080p picture (noise on every
// frame) and a small one with a keyframe at each second exactly.
struct StripClips {
  std::string busy_1080p;  // 1920x1080, 25 fps, 2 s
  std::string one_key_a_second;  // 320x240, 25 fps, 2 s, keyframes at 0 s and 1 s only
  fs::path dir;
  StripClips() {
    dir = fs::temp_directory_path() / ("kestrava-strips-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    busy_1080p = (dir / "busy.mp4").string();
    testing::detail::run_ffmpeg("-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=2,noise=alls=40:allf=t "
                                "-c:v libx264 -preset ultrafast -crf 30 -g 25 -pix_fmt yuv420p",
                                busy_1080p);
    one_key_a_second = (dir / "gop.mp4").string();
    testing::detail::run_ffmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                                "-c:v libx264 -g 25 -keyint_min 25 -sc_threshold 0 -bf 2 -pix_fmt yuv420p",
                                one_key_a_second);
  }
  ~StripClips() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const StripClips& clips() {
  static const StripClips made;
  return made;
}

std::vector<std::int64_t> add_videos(const std::vector<std::string>& paths, bool hidden = false) {
  UnitOfWork uow(testing::test_db());
  std::vector<Video> added;
  for (const std::string& p : paths) {
    Video v = uow.add_video();
    v.set_file_path(p);
    v.set_comment3(std::string(hidden ? kIgnoredMarker : ""));
    added.push_back(v);
  }
  uow.commit();
  std::vector<std::int64_t> ids;
  for (const Video& v : added) ids.push_back(v.id());
  return ids;
}

void set_strip_frames(const std::string& value) {
  UnitOfWork uow(testing::test_db());
  if (auto s = uow.find_setting(kStripFramesKey)) s->set_value(value);
  else uow.add_setting(kStripFramesKey, value);
  uow.commit();
}

cv::Mat cell(const cv::Mat& strip, int i, int height) {
  return strip(cv::Rect(i * kStripFrameWidth, 0, kStripFrameWidth, height));
}

double difference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_L1) / a.total(); }

const char* kStart = "▶ フィルムストリップの作成を開始します...";
const char* kEnd = "■ フィルムストリップ生成処理を終了しました。";

TEST(StripTask, MakesOneRowOfFramesWithinTheSizeBoundAndTellsWhatItPassedOver) {
  TempWorkdir wd;
  const auto& tv = test_videos();
  const std::vector<std::int64_t> ids =
      add_videos({clips().busy_1080p, wd.file("gone.mp4"), tv.not_video, tv.mp4, tv.avi, tv.no_frames});
  add_videos({tv.mkv}, true);  // hidden: never a target, never counted
  testing::write_file(strip_image_path(ids[4]), "made before");

  generate_strips_task(wd.ctx());

  EXPECT_EQ(logged_messages(), (std::vector<std::string>{
                                   kStart, "  開けません: " + tv.not_video + ": 動画として読めない内容です",
                                   // It opens, but not one frame comes: no strip, so the card keeps its five frames.
                                   "  開けません: " + tv.no_frames + ": 映像のコマを読めません",
                                   "  作成: 2件 / 開けません: 2件 / ファイルなし: 1件 / 作成済み: 1件", kEnd}));
  const TaskStatus st = global_status().snapshot();
  EXPECT_FALSE(st.is_running);
  EXPECT_EQ(st.task_name, "フィルムストリップ生成");
  EXPECT_EQ(st.progress_str, "4 / 4 件");

  // 24 frames of 160 px by default; 1080p keeps 16:9 (90 px), 320x240 4:3 (120 px).
  const cv::Mat busy = cv::imread(strip_image_path(ids[0]));
  EXPECT_EQ(busy.cols, 24 * 160);
  EXPECT_EQ(busy.rows, 90);
  EXPECT_LE(fs::file_size(strip_image_path(ids[0])), kStripMaxBytes);
  const cv::Mat small = cv::imread(strip_image_path(ids[3]));
  EXPECT_EQ(small.cols, 24 * 160);
  EXPECT_EQ(small.rows, 120);
  EXPECT_FALSE(fs::exists(strip_image_path(ids[1])));
  EXPECT_FALSE(fs::exists(strip_image_path(ids[2])));
  EXPECT_EQ(testing::read_file(strip_image_path(ids[4])), "made before");
  EXPECT_FALSE(fs::exists(strip_image_path(ids[5])));
  EXPECT_FALSE(fs::exists(strip_image_path(7)));
  for (const auto& entry : fs::directory_iterator(strip_dir()))
    EXPECT_EQ(entry.path().extension(), ".jpg") << "no temporary file stays: " << entry.path();
}

// The largest strip the setting allows, of the busiest picture, still keeps the bound.
TEST(StripTask, SixtyFourFramesOfABusy1080pClipKeepTheSizeBound) {
  TempWorkdir wd;
  const std::vector<std::int64_t> ids = add_videos({clips().busy_1080p});
  set_strip_frames("64");
  generate_strips_task(wd.ctx());
  const cv::Mat strip = cv::imread(strip_image_path(ids[0]));
  EXPECT_EQ(strip.cols, 64 * 160);
  EXPECT_EQ(strip.rows, 90);
  EXPECT_LE(fs::file_size(strip_image_path(ids[0])), kStripMaxBytes);
}

// Each frame is the keyframe at or before its time, not the exact frame: with keyframes at 0 s
// and 1 s, eight frames over 2 s are four of the first keyframe, then four of the second.
TEST(StripTask, EachFrameIsTheKeyframeAtOrBeforeItsTime) {
  TempWorkdir wd;
  const std::vector<std::int64_t> ids = add_videos({clips().one_key_a_second});
  set_strip_frames("8");
  generate_strips_task(wd.ctx());
  const cv::Mat strip = cv::imread(strip_image_path(ids[0]));
  ASSERT_EQ(strip.cols, 8 * 160);
  ASSERT_EQ(strip.rows, 120);
  for (int i : {1, 2, 3}) EXPECT_LT(difference(cell(strip, i, 120), cell(strip, 0, 120)), 0.5) << i;
  for (int i : {5, 6, 7}) EXPECT_LT(difference(cell(strip, i, 120), cell(strip, 4, 120)), 0.5) << i;
  EXPECT_GT(difference(cell(strip, 3, 120), cell(strip, 4, 120)), 5.0);
}

// A count outside 8..64 written into the table by hand makes strips of the default count.
TEST(StripTask, AStoredCountOutsideItsBoundsGivesTheDefault) {
  TempWorkdir wd;
  for (const char* stored : {"7", "65", "abc", ""}) {
    set_strip_frames(stored);
    UnitOfWork uow(wd.db());
    EXPECT_EQ(get_strip_frames(uow), 24) << stored;
  }
}

TEST(StripTask, NothingToMakeSaysSo) {
  TempWorkdir wd;
  const std::vector<std::int64_t> ids = add_videos({test_videos().mp4});
  testing::write_file(strip_image_path(ids[0]), "x");
  generate_strips_task(wd.ctx());
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{kStart, "■ 生成が必要なフィルムストリップはありませんでした。"}));
}

// The reader of the first video is held until the cancel is in: the read in flight is told to
// stop, nothing is written, and the next video is never read.
TEST(StripTask, ACancelStopsTheReadInFlightAndEndsTheTask) {
  TempWorkdir wd;
  add_videos({test_videos().mp4, test_videos().avi});
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::string> read;
  bool saw_stop = false;
  StripOptions options;
  options.in_flight = 1;
  options.reader = [&](const std::string& path, int, const std::function<bool()>& stop) {
    read.push_back(path);
    entered.set_value();
    released.wait();
    saw_stop = stop();
    return StripImage{};  // stopped
  };
  std::thread task([&] { generate_strips_task(wd.ctx(), options); });
  entered.get_future().wait();
  EXPECT_TRUE(global_status().request_cancel());
  release.set_value();
  task.join();

  EXPECT_TRUE(saw_stop);
  EXPECT_EQ(read, std::vector<std::string>{test_videos().mp4});
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{
                                   kStart, "  作成: 0件 / 開けません: 0件 / ファイルなし: 0件 / 作成済み: 0件", kEnd}));
  EXPECT_FALSE(fs::exists(strip_image_path(1)));
  EXPECT_FALSE(global_status().snapshot().is_running);
}

// A reader that throws is that file's line; the task goes on to the next.
TEST(StripTask, AReaderThatThrowsIsCountedAsUnreadable) {
  TempWorkdir wd;
  add_videos({test_videos().mp4, test_videos().avi});
  StripOptions options;
  options.reader = [](const std::string& path, int frames, const std::function<bool()>& stop) -> StripImage {
    if (path == test_videos().mp4) throw std::runtime_error("壊れています");
    return read_strip(path, frames, stop);
  };
  generate_strips_task(wd.ctx(), options);
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{
                                   kStart, "  開けません: " + test_videos().mp4 + ": 壊れています",
                                   "  ... フィルムストリップ生成中 (2 / 2 件完了)", "  作成: 1件 / 開けません: 1件 / ファイルなし: 0件 / 作成済み: 0件", kEnd}));
  EXPECT_TRUE(fs::exists(strip_image_path(2)));
}

TEST(StripRules, TimesFrameHeightsAndQualities) {
  EXPECT_EQ(strip_times(8.0, 4), (std::vector<double>{1.0, 3.0, 5.0, 7.0}));
  EXPECT_EQ(strip_times(1.0, 1), (std::vector<double>{0.5}));
  for (double unknown : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_TRUE(strip_times(unknown, 24).empty()) << unknown;
  EXPECT_TRUE(strip_times(10.0, 0).empty());

  struct Case {
    int width, height, expected;
  };
  for (const Case& c : std::vector<Case>{{1920, 1080, 90}, {320, 240, 120}, {1080, 1920, 284}, {720, 480, 106},
                                         {1440, 1080, 120}, {4000, 10, 2}, {0, 100, 0}, {100, 0, 0}})
    EXPECT_EQ(strip_frame_height(c.width, c.height), c.expected) << c.width << "x" << c.height;

  const std::vector<int>& q = strip_qualities();
  ASSERT_FALSE(q.empty());
  for (std::size_t i = 1; i < q.size(); ++i) EXPECT_LT(q[i], q[i - 1]);
}

}  // namespace
}  // namespace kestrava
