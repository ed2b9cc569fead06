// The film strip's reading: the keyframes from the decode side, then scale, lay out, encode.
#include "thumbnailer/strip_reader.h"

#include <opencv2/imgproc.hpp>

#include "platform/file_stat.h"
#include "thumbnailer/jpeg_codec.h"
#include "thumbnailer/strip_rules.h"
#include "thumbnailer/video_decoding.h"

namespace kestrava {
namespace {

StripImage unreadable(std::string why) {
  StripImage strip;
  strip.open_error = std::move(why);
  return strip;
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

  cv::Mat strip;
  int height = 0;
  int first_came = -1;
  // Each frame is laid into the strip as it comes, so that no more than one is held.
  const auto lay = [&](std::size_t index, const cv::Mat& frame) {
    const int i = static_cast<int>(index);
    const cv::Rect cell(i * kStripFrameWidth, 0, kStripFrameWidth, height);
    if (frame.empty()) {
      if (first_came >= 0) strip(cell - cv::Point(kStripFrameWidth, 0)).copyTo(strip(cell));
      return;
    }
    if (first_came < 0) {
      height = strip_frame_height(frame.cols, frame.rows);
      strip = cv::Mat(height, frames * kStripFrameWidth, CV_8UC3, cv::Scalar::all(0));
      first_came = i;
    }
    const cv::Rect target(i * kStripFrameWidth, 0, kStripFrameWidth, height);
    cv::resize(frame, strip(target), target.size(), 0, 0, cv::INTER_AREA);
  };
  const KeyframeRead read = video_decoding().read_keyframes(
      path, [frames](double duration) { return strip_times(duration, frames); }, lay, stop);
  if (read.stopped) return StripImage{};
  if (!read.read) return unreadable(read.open_error);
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
