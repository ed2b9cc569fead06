// OpenCV's rules for a video's frame count, its rate and the frame at an index, over the
// numbers a stream's header gives. The reader ports them so that a frame asked for by index
// is the frame OpenCV's FFmpeg capture gives for it, quirks included; each rule is plain
// arithmetic on plain records, with no FFmpeg type, so that it can be checked by a table.
#pragma once

#include <cstdint>
#include <limits>

namespace kestrava::frame_rules {

// FFmpeg's "no time stamp" (AV_NOPTS_VALUE).
inline constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

// OpenCV's arithmetic as its compiled code does it on x86: integer sums wrap, and a double
// out of range (or NaN) converts to the least int64.
std::int64_t wrap_add(std::int64_t a, std::int64_t b);
std::int64_t wrap_sub(std::int64_t a, std::int64_t b);
std::int64_t to_int64(double d);

struct Rational {
  int num = 0;
  int den = 0;
};
// num / den, and 0 when either is 0 (an unknown rate or time base).
double to_double(Rational r);

// What a video stream's header says of its timing, read afresh before each use as OpenCV
// reads it.
struct StreamClock {
  std::int64_t nb_frames = 0;          // the container's frame count; 0 when it has none
  std::int64_t start_time = kNoTime;   // the stream's, in time_base units
  std::int64_t duration = 0;           // the stream's, in time_base units
  std::int64_t file_duration = 0;      // the whole file's, in microseconds
  Rational time_base;
  Rational avg_frame_rate;
};

// Seconds: the file's duration, or the stream's where the file's is (near) zero.
double duration_sec(const StreamClock& c);
// Frames a second: the average rate, or one frame per time-base tick where there is none.
double fps(const StreamClock& c);
// CAP_PROP_FRAME_COUNT: the container's count, or else duration times rate, rounded.
std::int64_t frame_count(const StreamClock& c);

// A time stamp in seconds from the stream's start (a missing start wraps, as OpenCV's does).
double seconds_at(const StreamClock& c, std::int64_t ts);
// The frame number of a time stamp: its seconds times the rate, rounded half up.
std::int64_t frame_number_at(const StreamClock& c, std::int64_t ts);
// The frame number of a time stamp counted from the first frame the file gave, whose own
// number is `first`: OpenCV counts frames from there, so that a file starting late still
// starts at frame 0.
std::int64_t frame_since_first(const StreamClock& c, std::int64_t ts, std::int64_t first);
// The time stamp OpenCV seeks to for a frame number: the frame's seconds in time-base ticks,
// rounded half up, after the stream's start.
std::int64_t seek_timestamp(const StreamClock& c, std::int64_t frame);

// A grab gives nothing once OpenCV's count has passed the container's frame count.
bool grab_refused(const StreamClock& c, std::int64_t frame_number);

// OpenCV's seek to a target frame lands `lead` frames before it, so that the decoder has
// frames to settle on: it seeks back to the keyframe at or before that point.
inline constexpr int kFirstLead = 16;
// Where a seek with this lead aims: the target less the lead, and never before frame 0.
std::int64_t seek_start(std::int64_t target, int lead);
// Where the first frame after a seek lies past the target (or before frame 0), the seek is
// made again further back: the lead doubles while below 16 and grows by half from there.
int next_lead(int lead);
// No retry once a seek already aimed at frame 0, or once the lead would overflow an int.
bool may_retry(std::int64_t start, int lead);
// The first frame after a seek is taken when its number lies in 0 .. target - 1, so that
// the target is reached by grabbing forward.
bool first_try_accepts(std::int64_t first_number, std::int64_t target);

// A decoded picture's time: its own time stamp, or the packet's decoding time where it has
// none or has 0 (OpenCV treats 0 as missing).
std::int64_t picture_time(std::int64_t pts, std::int64_t packet_dts);

// The display matrix's rotation as OpenCV turns frames: rounded to whole degrees, in 0..359.
int rotation_angle(double display_rotation_degrees);
// The cv::rotate code for an angle (cv::ROTATE_*), or -1 where the frame is left as it is.
int rotate_code(int angle);

}  // namespace kestrava::frame_rules
