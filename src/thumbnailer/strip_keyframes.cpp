// The strip's keyframes: open with one decoder thread, then for each time a backward seek to
// the keyframe at or before it, its first picture, BGR.
#include "thumbnailer/strip_keyframes.h"

#include <cmath>
#include <optional>

#include "thumbnailer/bgr_converter.h"
#include "thumbnailer/ffmpeg_stream.h"

namespace kestrava {
namespace {

KeyframeRead unreadable(std::string why) {
  KeyframeRead read;
  read.open_error = std::move(why);
  return read;
}

KeyframeRead stopped() {
  KeyframeRead read;
  read.stopped = true;
  return read;
}

// The time stamp, in the stream's ticks, of `seconds` after the stream's start.
std::int64_t stream_time_stamp(const frame_rules::StreamClock& clock, double seconds) {
  const double tick = frame_rules::to_double(clock.time_base);
  const std::int64_t start = clock.start_time == frame_rules::kNoTime ? 0 : clock.start_time;
  return start + static_cast<std::int64_t>(std::floor(seconds / tick));
}

// The first picture after the backward seek to `seconds`, as BGR; nullopt when none came.
std::optional<cv::Mat> keyframe_at(FfmpegStream& stream, BgrConverter& bgr, double seconds) {
  stream.seek_file(stream_time_stamp(stream.clock(), seconds));
  stream.flush_decoder();
  std::int64_t picture_time = 0;
  // Pictures nothing refers to may be skipped: the one wanted is the keyframe itself.
  if (!stream.decode_next(picture_time, [](const PacketFacts&) { return true; })) return std::nullopt;
  stream.stop_skipping();
  cv::Mat frame;
  if (!bgr.convert(stream.picture(), stream.decoder(), stream.parameters(), frame) || frame.empty()) return std::nullopt;
  return frame;
}

}  // namespace

KeyframeRead read_keyframes(const std::string& path, const TimesFor& times_for, const OnKeyframe& on_frame,
                            const std::function<bool()>& stop) {
  ReadGuard guard;
  guard.stop = stop;
  FfmpegStream stream(guard);
  stream.set_decoder_threads(1);
  if (!stream.open(path)) return stream.stopped() ? stopped() : unreadable(stream.open_error());
  const std::vector<double> times = times_for(frame_rules::duration_sec(stream.clock()));
  if (times.empty()) return unreadable("長さが分かりません");
  BgrConverter bgr(stream.width(), stream.height(), stream.rotation_angle());
  if (!bgr.ready()) return unreadable("メモリが足りません");
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (stream.stop_asked()) return stopped();
    const std::optional<cv::Mat> frame = keyframe_at(stream, bgr, times[i]);
    if (stream.stopped()) return stopped();
    on_frame(i, frame ? *frame : cv::Mat());
  }
  KeyframeRead read;
  read.read = true;
  return read;
}

}  // namespace kestrava
