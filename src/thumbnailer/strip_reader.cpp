// The film strip's reading: seek, first picture, BGR, scale, lay out, encode.
#include "thumbnailer/strip_reader.h"

#include <cmath>
#include <optional>

#include <opencv2/imgproc.hpp>

#include "platform/file_stat.h"
#include "thumbnailer/bgr_converter.h"
#include "thumbnailer/ffmpeg_stream.h"
#include "thumbnailer/jpeg_codec.h"
#include "thumbnailer/strip_rules.h"

namespace kestrava {
namespace {

StripImage unreadable(std::string why) {
  StripImage strip;
  strip.open_error = std::move(why);
  return strip;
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

std::vector<unsigned char> encode_within_bound(const cv::Mat& strip) {
  std::vector<unsigned char> bytes;
  for (const int quality : strip_qualities()) {
    bytes = encode_jpeg(strip, quality);
    if (bytes.size() <= kStripMaxBytes) break;
  }
  return bytes;
}

}  // namespace

StripImage read_strip(const std::string& path, int frames, const std::function<bool()>& stop) {
  const FileStat stat = stat_file(path);
  if (!stat.regular) return unreadable(stat.ok ? "通常のファイルではありません" : stat.error);
  ReadGuard guard;
  guard.stop = stop;
  FfmpegStream stream(guard);
  stream.set_decoder_threads(1);
  if (!stream.open(path)) return stream.stopped() ? StripImage{} : unreadable(stream.open_error());
  const std::vector<double> times = strip_times(frame_rules::duration_sec(stream.clock()), frames);
  if (times.empty()) return unreadable("長さが分かりません");
  BgrConverter bgr(stream.width(), stream.height(), stream.rotation_angle());
  if (!bgr.ready()) return unreadable("メモリが足りません");

  cv::Mat strip;
  int height = 0;
  int first_came = -1;
  for (int i = 0; i < frames; ++i) {
    if (stream.stop_asked()) return StripImage{};
    const std::optional<cv::Mat> frame = keyframe_at(stream, bgr, times[static_cast<std::size_t>(i)]);
    if (stream.stopped()) return StripImage{};
    const cv::Rect cell(i * kStripFrameWidth, 0, kStripFrameWidth, height);
    if (!frame) {
      if (first_came >= 0) strip(cell - cv::Point(kStripFrameWidth, 0)).copyTo(strip(cell));
      continue;
    }
    if (first_came < 0) {
      height = strip_frame_height(frame->cols, frame->rows);
      strip = cv::Mat(height, frames * kStripFrameWidth, CV_8UC3, cv::Scalar::all(0));
      first_came = i;
    }
    const cv::Rect target(i * kStripFrameWidth, 0, kStripFrameWidth, height);
    cv::resize(*frame, strip(target), target.size(), 0, 0, cv::INTER_AREA);
  }
  if (first_came < 0) return unreadable("映像のコマを読めません");
  // The cells before the first frame that came show it.
  for (int i = 0; i < first_came; ++i) {
    strip(cv::Rect(first_came * kStripFrameWidth, 0, kStripFrameWidth, height))
        .copyTo(strip(cv::Rect(i * kStripFrameWidth, 0, kStripFrameWidth, height)));
  }
  StripImage image;
  image.read = true;
  image.width = strip.cols;
  image.height = strip.rows;
  image.jpeg = encode_within_bound(strip);
  return image;
}

}  // namespace kestrava
