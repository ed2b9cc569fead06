// The frame sampler: seek, read, resize, imwrite, in that order for each of the five frames.
#include "thumbnailer/frame_sampler.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

int to_cv_side(std::int64_t side, std::int64_t width, std::int64_t height) {
  if (side > std::numeric_limits<int>::max() || side < std::numeric_limits<int>::min()) {
    throw std::out_of_range("thumbnail size out of range: " + std::to_string(width) + " x " + std::to_string(height));
  }
  return static_cast<int>(side);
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

void sample_frames(VideoReader& reader, std::int64_t id, std::int64_t width, const FramePositions& positions) {
  const std::vector<int> params{cv::IMWRITE_JPEG_QUALITY, 85};
  cv::Mat frame;
  for (int n = 1; n <= 5; ++n) {
    reader.seek(positions[n - 1]);
    if (!reader.read(frame) || frame.empty()) continue;
    const cv::Mat scaled = scale_frame(frame, width);
    cv::imwrite(frame_image_path(id, n), scaled, params);
    if (n == 3) cv::imwrite(cover_image_path(id), scaled, params);
  }
}

}  // namespace kestrava
