// The arithmetic of the sampler: sample positions, scaled sizes, durations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "thumbnailer/frame_positions.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/video_probe.h"

namespace kestrava {
namespace {

// Checks the sampler's arithmetic on plain numbers and blank images, without opening a video. The
// cases follow the order of the work: a frame count becomes five positions, fixed or random, a
// frame is scaled to a width, and count and rate give a duration. Many of them sit where
// truncation, sign or overflow decides the result, so expected values are written out instead of
// computed by the same formula.
TEST(FixedPositions, TruncatesEachProductOfTheFrameCount) {
  struct Case {
    double frame_count;
    FramePositions expected;
  };
  // Position n is the count times n/6, cut toward zero: for 100, 16.7 gives 16 and 83.3 gives 83.
  // Counts below 6 repeat or start at 0.
  const Case cases[] = {
      {100, {16, 33, 50, 66, 83}},  {600, {100, 200, 300, 400, 500}}, {6, {1, 2, 3, 4, 5}},
      {5, {0, 1, 2, 3, 4}},         {1, {0, 0, 0, 0, 0}},             {0, {0, 0, 0, 0, 0}},
      {-12, {-2, -4, -6, -8, -10}},  // toward zero, as OpenCV may report a negative count
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_positions(c.frame_count), c.expected) << c.frame_count;
}

TEST(FixedPositions, CountsBeyondSixtyFourBitsSaturate) {
  // A still image opened as a video reports INT64_MIN as its frame count.
  const double lowest = static_cast<double>(std::numeric_limits<std::int64_t>::min());
  // Five sixths of the lowest value still fits in 64 bits; the next two lines go past the range
  // and are clamped to its ends, and NaN becomes 0.
  EXPECT_EQ(fixed_positions(lowest)[4], truncate_to_int64(lowest * (5 / 6.0)));
  EXPECT_EQ(truncate_to_int64(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(truncate_to_int64(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(truncate_to_int64(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(RandomPositions, StayInsideTheRangeAndReachBothEnds) {
  struct Case {
    double frame_count;
    std::int64_t lo, hi;
  };
  // The bounds agree with 5 % and 95 % of the count, truncated: 40 gives 2 and 38, while 10 gives
  // 0.5 and 9.5, hence 0 and 9.
  const Case cases[] = {{100, 5, 95}, {10, 0, 9}, {1, 0, 0}, {-1, 0, 0}, {40, 2, 38}};
  std::mt19937_64 rng = unseeded_generator();
  for (const Case& c : cases) {
    // Each starts at the opposite end, so only a real draw can bring it to the expected bound.
    std::int64_t seen_lo = c.hi, seen_hi = c.lo;
    for (int draw = 0; draw < 400; ++draw) {
      for (std::int64_t p : random_positions(c.frame_count, rng)) {
        ASSERT_GE(p, c.lo) << c.frame_count;
        ASSERT_LE(p, c.hi) << c.frame_count;
        seen_lo = std::min(seen_lo, p);
        seen_hi = std::max(seen_hi, p);
      }
    }
    // 2,000 uniform draws over at most 91 values miss an end with negligible probability.
    EXPECT_EQ(seen_lo, c.lo) << c.frame_count;
    EXPECT_EQ(seen_hi, c.hi) << c.frame_count;
  }
}

TEST(RandomPositions, AnEmptyRangeFails) {
  std::mt19937_64 rng = unseeded_generator();
  // 5 % of -2 truncates to 0 and 95 % to -1, so the lower bound lies above the upper one; with -1
  // both are 0 and a draw is still possible.
  EXPECT_THROW(random_positions(-2, rng), std::invalid_argument);
  EXPECT_THROW(random_positions(-1e14, rng), std::invalid_argument);
}

TEST(RandomPositions, GeneratorsDifferFromOneRunToTheNext) {
  std::mt19937_64 a = unseeded_generator(), b = unseeded_generator();
  EXPECT_NE(a(), b());
}

TEST(ScaleFrame, WidthIsTheThumbnailWidthAndHeightKeepsTheAspect) {
  struct Case {
    int w, h;
    std::int64_t width;
    int expected_h;
  };
  const Case cases[] = {
      {1920, 1080, 640, 360},
      {720, 720, 13, 12},  // 13 / 720 * 720 is 12.999999999999998
      {640, 480, 1280, 960},
      {320, 240, 640, 480},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scaled_height(c.w, c.h, c.width), c.expected_h);
    const cv::Mat scaled = scale_frame(cv::Mat(c.h, c.w, CV_8UC3, cv::Scalar(10, 20, 30)), c.width);
    EXPECT_EQ(scaled.cols, c.width) << c.w << "x" << c.h << " at " << c.width;
    EXPECT_EQ(scaled.rows, c.expected_h) << c.w << "x" << c.h << " at " << c.width;
    EXPECT_EQ(scaled.type(), CV_8UC3);
  }
}

TEST(ScaleFrame, AnEmptyTargetSizeIsRefusedByOpenCV) {
  const cv::Mat full_hd(1080, 1920, CV_8UC3, cv::Scalar::all(0));
  for (std::int64_t width : {1, 0, -100}) {  // width 1 gives height 0
    EXPECT_THROW(scale_frame(full_hd, width), cv::Exception) << width;
  }
  // 2^40 does not fit the int that OpenCV sizes use, so it is refused before any conversion could
  // wrap it to a small width.
  EXPECT_THROW(scale_frame(full_hd, std::int64_t{1} << 40), std::out_of_range);
}

TEST(Duration, IsFrameCountOverRateWhenTheRateIsPositive) {
  EXPECT_EQ(duration_from(50, 25), 2.0);
  // Only the rate is checked: a negative count passes through and gives a negative duration.
  EXPECT_EQ(duration_from(-1.92e14, 25), -1.92e14 / 25);
  EXPECT_EQ(duration_from(50, 0), std::nullopt);
  EXPECT_EQ(duration_from(50, -1), std::nullopt);
}

}  // namespace
}  // namespace kestrava
