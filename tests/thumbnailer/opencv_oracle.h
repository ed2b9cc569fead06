// The oracle: the sampler as it was built on OpenCV's VideoCapture, seek and read for each of
// the five frames in order, resize, imwrite. The new reader must give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "thumbnailer/frame_positions.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava::testing {

struct OracleVideo {
  bool opened = false;
  double frame_count = 0;
  double fps = 0;
};

// The frames OpenCV gives for the positions: an empty Mat where none came.
inline std::array<cv::Mat, 5> oracle_frames(cv::VideoCapture& cap, const FramePositions& positions) {
  std::array<cv::Mat, 5> frames;
  for (int n = 1; n <= 5; ++n) {
    cap.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(positions[n - 1]));
    cv::Mat frame;
    if (cap.read(frame) && !frame.empty()) frames[n - 1] = frame;
  }
  return frames;
}

inline OracleVideo oracle_probe(const std::string& path) {
  cv::VideoCapture cap(path, cv::CAP_FFMPEG);
  OracleVideo v;
  v.opened = cap.isOpened();
  if (v.opened) {
    v.frame_count = cap.get(cv::CAP_PROP_FRAME_COUNT);
    v.fps = cap.get(cv::CAP_PROP_FPS);
  }
  return v;
}

// Today's sampler, step for step: seek, read, resize, imwrite for n = 1 to 5, frame 3 also
// as the cover.
inline void oracle_sample(const std::string& path, std::int64_t id, std::int64_t width, const FramePositions& positions) {
  cv::VideoCapture cap(path, cv::CAP_FFMPEG);
  if (!cap.isOpened()) return;
  const std::vector<int> params{cv::IMWRITE_JPEG_QUALITY, 85};
  cv::Mat frame;
  for (int n = 1; n <= 5; ++n) {
    cap.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(positions[n - 1]));
    if (!cap.read(frame) || frame.empty()) continue;
    const cv::Mat scaled = scale_frame(frame, width);
    cv::imwrite(frame_image_path(id, n), scaled, params);
    if (n == 3) cv::imwrite(cover_image_path(id), scaled, params);
  }
}

}  // namespace kestrava::testing
