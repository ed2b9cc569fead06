// The frame sampler on real files: the same bytes as OpenCV's own steps, and what happens
// when frames cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "support/test_env.h"
#include "test_videos.h"
#include "thumbnailer/ffmpeg_capture.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/thumbnail_set.h"
#include "thumbnailer/video_probe.h"

namespace kestrava {
namespace {

using testing::read_file;
using testing::TempWorkdir;
using testing::test_videos;
using testing::write_file;
namespace fs = std::filesystem;

// The five JPEG files as a plain program makes them with the same OpenCV calls.
std::vector<std::string> direct_opencv_frames(const std::string& path, int width) {
  cv::VideoCapture cap(path, cv::CAP_FFMPEG);
  const double frame_count = cap.get(cv::CAP_PROP_FRAME_COUNT);
  std::vector<std::string> out;
  for (int n = 1; n <= 5; ++n) {
    // The cast truncates, so 50 frames give positions 8, 16, 25, 33 and 41.
    cap.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(static_cast<long long>(frame_count * (n / 6.0))));
    cv::Mat frame, scaled;
    if (!cap.read(frame)) {
      // The empty entry keeps the numbering, so that out[n - 1] is still frame n after a failed
      // read.
      out.emplace_back();
      continue;
    }
    // The ratio is taken first and the height truncated last; another order or rounding could give
    // a height one pixel off and so other bytes.
    cv::resize(frame, scaled, cv::Size(width, static_cast<int>(frame.rows * (static_cast<double>(width) / frame.cols))));
    // A relative name, overwritten for each frame: the caller must hold a TempWorkdir. The quality
    // must equal the sampler's, or the files differ although the pixels agree.
    cv::imwrite("direct.jpg", scaled, {cv::IMWRITE_JPEG_QUALITY, 85});
    out.push_back(read_file("direct.jpg"));
  }
  return out;
}

TEST(FrameSampler, WritesWhatOpenCVsOwnStepsWrite) {
  for (const std::string& path : {test_videos().mp4, test_videos().mkv, test_videos().avi}) {
    // A new workspace for each video, so that files left by the previous one cannot satisfy the
    // checks.
    TempWorkdir wd;
    const SampleResult r = sample_video(path, 9, 640, fixed_positions, {});
    ASSERT_TRUE(r.written) << path;
    EXPECT_EQ(r.frame_count, 50) << path;

    const std::vector<std::string> expected = direct_opencv_frames(path, 640);
    for (int n = 1; n <= 5; ++n) {
      ASSERT_FALSE(expected[n - 1].empty()) << path << " frame " << n;
      // Comparing inside EXPECT_TRUE keeps whole JPEG files out of the failure message, where
      // EXPECT_EQ would print them.
      EXPECT_TRUE(read_file(frame_image_path(9, n)) == expected[n - 1]) << path << " frame " << n;
    }
    // The cover is the third of the five frames, byte for byte.
    EXPECT_TRUE(read_file(cover_image_path(9)) == expected[2]) << path;
    const cv::Mat first = cv::imread(frame_image_path(9, 1));
    EXPECT_EQ(first.cols, 640);
    EXPECT_EQ(first.rows, 480);
    EXPECT_EQ(check_thumbnail_set(9).result, Completeness::Result::complete) << path;
  }
}

TEST(FrameSampler, AFrameThatDoesNotComeLeavesEarlierFilesAsTheyWere) {
  TempWorkdir wd;
  // Text that is no JPEG, so any write by the sampler would show.
  write_file(frame_image_path(4, 3), "earlier 3");
  write_file(cover_image_path(4), "earlier cover");
  const SampleResult r = sample_video(test_videos().late_frames, 4, 160, fixed_positions, {});
  // `written` stays true although three of the five frames never come; it does not promise a full
  // set.
  ASSERT_TRUE(r.written);
  ASSERT_EQ(r.frame_count, 100);  // its positions 50, 66 and 83 lie past the last frame
  EXPECT_EQ(cv::imread(frame_image_path(4, 1)).rows, 120);
  EXPECT_TRUE(fs::exists(frame_image_path(4, 2)));
  EXPECT_EQ(read_file(frame_image_path(4, 3)), "earlier 3");
  // The cover is made from frame 3, so when that frame is missing the earlier cover has to stay as
  // well.
  EXPECT_EQ(read_file(cover_image_path(4)), "earlier cover");
  EXPECT_FALSE(fs::exists(frame_image_path(4, 4)));
  EXPECT_FALSE(fs::exists(frame_image_path(4, 5)));
}

TEST(FrameSampler, NoFrameReadableWritesNothingAndWidthZeroFailsOnlyOnAFrame) {
  TempWorkdir wd;
  SampleResult r;
  // A width of 0 is harmless here because the size is first used when a frame is scaled, and none
  // is read.
  EXPECT_NO_THROW(r = sample_video(test_videos().no_frames, 2, 0, fixed_positions, {}));
  EXPECT_TRUE(r.written);
  EXPECT_TRUE(fs::is_empty("thumbnails"));

  EXPECT_THROW(sample_video(test_videos().mp4, 3, 0, fixed_positions, {}), cv::Exception);
  // Scaling fails on the first frame, before any file has been made.
  EXPECT_TRUE(fs::is_empty("thumbnails"));
}

TEST(FfmpegCapture, FilesThatAreNoVideoDoNotOpen) {
  EXPECT_FALSE(FfmpegCapture(test_videos().not_video).is_open());
  EXPECT_FALSE(FfmpegCapture("no such file.mp4").is_open());
  EXPECT_EQ(probe_duration(test_videos().not_video), std::nullopt);
  EXPECT_EQ(probe_duration(test_videos().mkv), 2.0);
}

TEST(FfmpegCapture, AStopAnsweredWhileReadingEndsTheReadAndTheSampleWritesNothing) {
  TempWorkdir wd;
  bool stop = false;
  ReadGuard guard;
  // Captures the flag by reference, so the capture opens while the answer is false and the test
  // can turn it afterwards.
  guard.stop = [&] { return stop; };
  FfmpegCapture capture(test_videos().mp4, guard);
  ASSERT_TRUE(capture.is_open());
  stop = true;
  // A stopped read does not throw: the positions it did not reach come back as empty frames, and
  // interrupted() tells this from frames that could not be read.
  for (const cv::Mat& frame : capture.frames_at(fixed_positions(capture.frame_count()))) EXPECT_TRUE(frame.empty());
  EXPECT_TRUE(capture.interrupted());

  int asked = 0;
  // The first 40 questions are answered with false and all later ones with true, so the stop falls
  // in the middle of the work. The empty directory then shows that no partial set is left behind.
  const SampleResult r = sample_video(test_videos().mp4, 1, 64, fixed_positions, [&] { return ++asked > 40; });
  EXPECT_FALSE(r.written);
  EXPECT_TRUE(fs::is_empty("thumbnails"));
}

TEST(VideoProbe, OnlyRegularFilesAreOpened) {
  TempWorkdir wd;
  ASSERT_EQ(mkfifo("pipe.mp4", 0600), 0);
  fs::create_directory("folder.mp4");
  // Opening a FIFO would wait for a writer for ever: the probe must not even try.
  EXPECT_EQ(probe_duration("pipe.mp4"), std::nullopt);
  EXPECT_EQ(probe_duration("folder.mp4"), std::nullopt);
  // The sampler refuses the pipe as the probe does, and reports it through `written` without
  // throwing.
  EXPECT_FALSE(sample_video("pipe.mp4", 1, 64, fixed_positions, {}).written);
}

}  // namespace
}  // namespace kestrava
