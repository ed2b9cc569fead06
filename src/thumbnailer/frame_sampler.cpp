// The frame sampler: read the five frames, then resize and imwrite each, in the order 1 to 5.
#include "thumbnailer/frame_sampler.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "common/path_text.h"
#include "platform/file_stat.h"
#include "thumbnailer/jpeg_codec.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

int to_cv_side(std::int64_t side, std::int64_t width, std::int64_t height) {
  if (side > std::numeric_limits<int>::max() || side < std::numeric_limits<int>::min()) {
    throw std::out_of_range("thumbnail size out of range: " + std::to_string(width) + " x " + std::to_string(height));
  }
  return static_cast<int>(side);
}

// The JPEG is made in memory and written here rather than by imwrite, which tells a failure
// only as a false result, and not at all when the system refuses the bytes at the close (a
// full disk): the write is checked through the close, and a file left part-written is
// removed, so that it can never count towards a complete set.
void write_jpeg(const std::string& path, const cv::Mat& image) {
  std::vector<unsigned char> bytes;
  try {
    bytes = encode_jpeg(image, 85);
  } catch (const std::runtime_error&) {
    throw std::runtime_error("画像を作れません: '" + path + "'");
  }
  {
    std::ofstream out(path_from_utf8(path), std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (out) return;
    }
  }
  std::error_code ec;
  const std::filesystem::path written = path_from_utf8(path);
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(written, ec))) std::filesystem::remove(written, ec);
  throw std::runtime_error("画像を書き込めません: '" + path + "'");
}

}  // namespace

std::int64_t scaled_height(int frame_width, int frame_height, std::int64_t width) {
  return truncate_to_int64(static_cast<double>(frame_height) * (static_cast<double>(width) / frame_width));
}

cv::Mat scale_frame(const cv::Mat& frame, std::int64_t width) {
  const std::int64_t height = scaled_height(frame.cols, frame.rows, width);
  const cv::Size size(to_cv_side(width, width, height), to_cv_side(height, width, height));
  cv::Mat scaled;
  cv::resize(frame, scaled, size);
  return scaled;
}

void write_frame_set(const std::array<cv::Mat, 5>& frames, std::int64_t id, std::int64_t width,
                     const SampleHooks& hooks) {
  for (int n = 1; n <= 5; ++n) {
    const cv::Mat& frame = frames[n - 1];
    if (frame.empty()) continue;
    if (hooks.on_frame) hooks.on_frame(id, n, frame);
    const cv::Mat scaled = scale_frame(frame, width);
    write_jpeg(frame_image_path(id, n), scaled);
    if (n == 3) write_jpeg(cover_image_path(id), scaled);
  }
}

VideoFrames read_video_frames(const std::string& path,
                              const std::function<FramePositions(double frame_count)>& positions_for,
                              const std::function<bool()>& stop) {
  VideoFrames video;
  const FileStat stat = stat_file(path);
  if (!stat.regular) {
    video.open_error = stat.ok ? "通常のファイルではありません" : stat.error;
    return video;
  }
  return video_decoding().read_frames(path, positions_for, stop);
}

SampleResult write_video_frames(const VideoFrames& video, std::int64_t id, std::int64_t width,
                                const SampleHooks& hooks) {
  SampleResult result;
  result.open_error = video.open_error;
  if (!video.read) return result;
  result.frame_count = video.frame_count;
  result.fps = video.fps;
  if (hooks.on_media) hooks.on_media(id, video.media);
  write_frame_set(video.frames, id, width, hooks);
  result.written = true;
  return result;
}

SampleResult sample_video(const std::string& path, std::int64_t id, std::int64_t width,
                          const std::function<FramePositions(double frame_count)>& positions_for,
                          const std::function<bool()>& stop, const SampleHooks& hooks) {
  return write_video_frames(read_video_frames(path, positions_for, stop), id, width, hooks);
}

}  // namespace kestrava
