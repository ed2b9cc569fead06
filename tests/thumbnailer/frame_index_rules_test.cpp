// OpenCV's frame-index rules as the reader ports them: counts and rates from a stream's
// header, time stamps to frame numbers and back, the seek's lead and retries, and the
// arithmetic of its compiled code at the edges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include <opencv2/core.hpp>

#include "thumbnailer/frame_index_rules.h"

namespace kestrava {
namespace {

using namespace frame_rules;
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// 25 frames a second in a 1/12800 time base, as an MP4 from a common encoder.
StreamClock mp4_clock() {
  StreamClock c;
  c.nb_frames = 75;
  c.start_time = 0;
  c.duration = 38400;
  c.file_duration = 3000000;
  c.time_base = {1, 12800};
  c.avg_frame_rate = {25, 1};
  return c;
}

TEST(FrameRules, ArithmeticWrapsAndSaturatesAsOnX86) {
  EXPECT_EQ(wrap_add(kMost, 1), kLeast);
  EXPECT_EQ(wrap_sub(kLeast, 1), kMost);
  EXPECT_EQ(wrap_sub(0, kLeast), kLeast);  // a missing start time (the least int64) taken away
  struct Case {
    double d;
    std::int64_t expected;
  };
  const Case cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {9223372036854775807.0, kLeast},  // rounds to 2^63, one past the range
      {-9223372036854775808.0, kLeast},
      {std::numeric_limits<double>::infinity(), kLeast},
      {-std::numeric_limits<double>::infinity(), kLeast},
      {std::numeric_limits<double>::quiet_NaN(), kLeast},
      {9007199254740992.0, 9007199254740992},
  };
  for (const Case& c : cases) EXPECT_EQ(to_int64(c.d), c.expected) << c.d;
  EXPECT_EQ(to_double({30000, 1001}), 30000.0 / 1001);
  EXPECT_EQ(to_double({0, 1}), 0);
  EXPECT_EQ(to_double({1, 0}), 0);
}

TEST(FrameRules, CountRateAndDurationFollowTheHeader) {
  struct Case {
    const char* what;
    StreamClock clock;
    double duration, fps;
    std::int64_t count;
  };
  StreamClock no_count = mp4_clock();
  no_count.nb_frames = 0;  // Matroska has no frame count: duration times rate
  StreamClock ntsc = no_count;
  ntsc.avg_frame_rate = {30000, 1001};
  ntsc.file_duration = 2002000;  // 60 frames at 29.97
  StreamClock raw = no_count;    // a raw stream: no file duration, no average rate
  raw.file_duration = 0;
  raw.duration = 90000;
  raw.time_base = {1, 90000};
  raw.avg_frame_rate = {0, 1};
  StreamClock tiny_file_duration = raw;
  tiny_file_duration.file_duration = 24;  // 24 µs is below OpenCV's threshold: none
  StreamClock still = no_count;           // no time base, no rate (an image opened as a video)
  still.time_base = {0, 0};
  still.avg_frame_rate = {0, 0};
  StreamClock negative = mp4_clock();
  negative.nb_frames = -5;
  const Case cases[] = {
      {"container count", mp4_clock(), 3.0, 25.0, 75},
      {"duration times rate", no_count, 3.0, 25.0, 75},
      {"NTSC rate, rounded", ntsc, 2.002, 30000.0 / 1001, 60},
      {"stream duration, a frame per tick", raw, 1.0, 90000.0, 90000},
      {"file duration under the threshold", tiny_file_duration, 1.0, 90000.0, 90000},
      {"no time base", still, 3.0, std::numeric_limits<double>::infinity(), kLeast},
      {"negative count given as it is", negative, 3.0, 25.0, -5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(duration_sec(c.clock), c.duration) << c.what;
    EXPECT_DOUBLE_EQ(fps(c.clock), c.fps) << c.what;
    EXPECT_EQ(frame_count(c.clock), c.count) << c.what;
  }
}

TEST(FrameRules, TimeStampsAndFrameNumbersMapBothWays) {
  struct Case {
    const char* what;
    StreamClock clock;
    std::int64_t frame, time_stamp;
  };
  StreamClock late = mp4_clock();
  late.start_time = 1024;  // two frames of start offset (B-frame delay)
  StreamClock ntsc = mp4_clock();
  ntsc.time_base = {1, 30000};
  ntsc.avg_frame_rate = {30000, 1001};
  const Case cases[] = {
      {"first frame", mp4_clock(), 0, 0},
      {"frame 16", mp4_clock(), 16, 8192},
      {"frame 1000", mp4_clock(), 1000, 512000},
      {"offset start", late, 16, 9216},
      {"NTSC", ntsc, 100, 100100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seek_timestamp(c.clock, c.frame), c.time_stamp) << c.what;
    EXPECT_EQ(frame_number_at(c.clock, c.time_stamp), c.frame) << c.what;
  }
  // Half a frame rounds up, just under half rounds down.
  EXPECT_EQ(frame_number_at(mp4_clock(), 256), 1);
  EXPECT_EQ(frame_number_at(mp4_clock(), 255), 0);
  // A missing start time is taken away as the least int64, wrapping.
  StreamClock no_start = mp4_clock();
  no_start.start_time = kNoTime;
  EXPECT_EQ(seconds_at(no_start, 0), -9223372036854775808.0 / 12800);
  EXPECT_EQ(seek_timestamp(no_start, 0), kLeast);
}

TEST(FrameRules, FramesAreCountedFromTheFilesFirstFrame) {
  // A file whose first frame comes at frame 2's time: that frame is OpenCV's frame 0.
  struct Case {
    std::int64_t time_stamp, first, expected;
  };
  const Case cases[] = {{1024, 2, 0}, {2560, 2, 3}, {0, 2, -2}, {2560, 0, 5}, {0, kLeast, kLeast}};
  for (const Case& c : cases) {
    EXPECT_EQ(frame_since_first(mp4_clock(), c.time_stamp, c.first), c.expected) << c.time_stamp << " " << c.first;
  }
}

TEST(FrameRules, TheSeekLeadsSixteenFramesAndRetriesFurtherBack) {
  struct Start {
    std::int64_t target;
    int lead;
    std::int64_t expected;
  };
  const Start starts[] = {{100, 16, 84}, {10, 16, 0}, {16, 16, 0}, {100, 24, 76}, {0, 16, 0}};
  for (const Start& s : starts) EXPECT_EQ(seek_start(s.target, s.lead), s.expected) << s.target << " " << s.lead;

  // Doubling below 16, half again from there (integer halves).
  const int leads[] = {16, 24, 36, 54, 81, 121, 181, 271};
  int lead = kFirstLead;
  for (int expected : leads) {
    EXPECT_EQ(lead, expected);
    lead = next_lead(lead);
  }
  EXPECT_EQ(next_lead(1), 2);
  EXPECT_EQ(next_lead(8), 16);
  EXPECT_EQ(next_lead(15), 30);

  // No retry from frame 0, and the lead never grows into an int overflow.
  EXPECT_FALSE(may_retry(0, 16));
  EXPECT_TRUE(may_retry(1, 16));
  EXPECT_TRUE(may_retry(1, INT_MAX / 4 - 1));
  EXPECT_FALSE(may_retry(1, INT_MAX / 4));
  int retries = 0;
  for (lead = kFirstLead; may_retry(1, lead); lead = next_lead(lead)) ++retries;
  EXPECT_GT(lead, 0);
  EXPECT_LT(retries, 60);

  struct Accept {
    std::int64_t first_number, target;
    bool expected;
  };
  const Accept accepts[] = {{0, 1, true}, {1, 1, false}, {4, 5, true}, {5, 5, false}, {-1, 5, false}, {0, 0, false}};
  for (const Accept& a : accepts) {
    EXPECT_EQ(first_try_accepts(a.first_number, a.target), a.expected) << a.first_number << " for " << a.target;
  }
}

TEST(FrameRules, AGrabPastTheContainersCountGivesNothing) {
  StreamClock counted = mp4_clock();  // 75 frames
  StreamClock uncounted = mp4_clock();
  uncounted.nb_frames = 0;
  StreamClock negative = mp4_clock();
  negative.nb_frames = -5;
  EXPECT_FALSE(grab_refused(counted, 75));
  EXPECT_TRUE(grab_refused(counted, 76));
  EXPECT_FALSE(grab_refused(uncounted, 1000000));
  EXPECT_FALSE(grab_refused(negative, 1000000));
}

TEST(FrameRules, PictureTimesAndRotations) {
  struct Time {
    std::int64_t pts, dts, expected;
  };
  // A pts of 0 counts as none: OpenCV's test is "pts != NOPTS && pts != 0".
  const Time times[] = {{100, 90, 100}, {0, 90, 90}, {kNoTime, 90, 90}, {kNoTime, kNoTime, kNoTime}, {0, 0, 0}};
  for (const Time& t : times) EXPECT_EQ(picture_time(t.pts, t.dts), t.expected) << t.pts << " " << t.dts;

  struct Turn {
    double degrees;
    int angle, code;
  };
  const Turn turns[] = {
      {0, 0, -1},
      {90, 90, cv::ROTATE_90_CLOCKWISE},
      {-90, 270, cv::ROTATE_90_COUNTERCLOCKWISE},
      {89.6, 90, cv::ROTATE_90_CLOCKWISE},
      {-180, 180, cv::ROTATE_180},
      {180, 180, cv::ROTATE_180},
      {-0.4, 0, -1},
      {359.7, 360, -1},
      {45, 45, -1},  // not a quarter turn: left as it is
  };
  for (const Turn& t : turns) {
    EXPECT_EQ(rotation_angle(t.degrees), t.angle) << t.degrees;
    EXPECT_EQ(rotate_code(rotation_angle(t.degrees)), t.code) << t.degrees;
  }
  EXPECT_EQ(rotate_code(-270), cv::ROTATE_90_CLOCKWISE);
  EXPECT_EQ(rotate_code(-90), cv::ROTATE_90_COUNTERCLOCKWISE);
}

}  // namespace
}  // namespace kestrava
