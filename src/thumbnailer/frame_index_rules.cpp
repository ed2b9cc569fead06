// OpenCV's frame-index rules, in the order and the arithmetic its FFmpeg capture uses them.
#include "thumbnailer/frame_index_rules.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <opencv2/core.hpp>

namespace kestrava::frame_rules {
namespace {

// A duration below this is taken as none: OpenCV's own threshold.
constexpr double kEpsZero = 0.000025;

}  // namespace

std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::int64_t to_int64(double d) {
  // cvttsd2si gives 0x8000000000000000 for every value it cannot hold.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

double to_double(Rational r) { return r.num == 0 || r.den == 0 ? 0. : static_cast<double>(r.num) / r.den; }

double duration_sec(const StreamClock& c) {
  // The file's duration is the one the demuxer trusts most; a raw stream may have only its own.
  double sec = static_cast<double>(c.file_duration) / 1000000;
  if (sec < kEpsZero) sec = static_cast<double>(c.duration) * to_double(c.time_base);
  return sec;
}

double fps(const StreamClock& c) {
  double f = to_double(c.avg_frame_rate);
  // No average rate: one frame per tick (1 / 0 gives infinity where the time base is unknown).
  if (f < kEpsZero) f = 1.0 / to_double(c.time_base);
  return f;
}

std::int64_t frame_count(const StreamClock& c) {
  if (c.nb_frames != 0) return c.nb_frames;  // a negative count from the header is given as it is
  return to_int64(std::floor(duration_sec(c) * fps(c) + 0.5));
}

double seconds_at(const StreamClock& c, std::int64_t ts) {
  return static_cast<double>(wrap_sub(ts, c.start_time)) * to_double(c.time_base);
}

std::int64_t frame_number_at(const StreamClock& c, std::int64_t ts) { return to_int64(fps(c) * seconds_at(c, ts) + 0.5); }

std::int64_t frame_since_first(const StreamClock& c, std::int64_t ts, std::int64_t first) {
  return wrap_sub(frame_number_at(c, ts), first);
}

std::int64_t seek_timestamp(const StreamClock& c, std::int64_t frame) {
  const double sec = static_cast<double>(frame) / fps(c);
  return wrap_add(c.start_time, to_int64(sec / to_double(c.time_base) + 0.5));
}

bool grab_refused(const StreamClock& c, std::int64_t frame_number) {
  return c.nb_frames > 0 && frame_number > c.nb_frames;
}

std::int64_t seek_start(std::int64_t target, int lead) { return std::max(target - lead, std::int64_t{0}); }

int next_lead(int lead) { return lead < 16 ? lead * 2 : lead * 3 / 2; }

bool may_retry(std::int64_t start, int lead) { return start != 0 && lead < INT_MAX / 4; }

bool first_try_accepts(std::int64_t first_number, std::int64_t target) {
  return first_number >= 0 && first_number <= target - 1;
}

std::int64_t picture_time(std::int64_t pts, std::int64_t packet_dts) {
  return pts != kNoTime && pts != 0 ? pts : packet_dts;
}

int rotation_angle(double display_rotation_degrees) {
  int angle = cvRound(display_rotation_degrees);
  if (angle < 0) angle += 360;
  return angle;
}

int rotate_code(int angle) {
  if (angle % 360 == 0) return -1;
  if (angle == 90 || angle == -270) return cv::ROTATE_90_CLOCKWISE;
  if (angle == 270 || angle == -90) return cv::ROTATE_90_COUNTERCLOCKWISE;
  if (angle == 180 || angle == -180) return cv::ROTATE_180;
  return -1;  // a turn by another angle is not made, as OpenCV makes none
}

}  // namespace kestrava::frame_rules
