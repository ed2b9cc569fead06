// The video reader: OpenCV's VideoCapture, always opened with the FFmpeg back end.
// Naming the back end keeps a file that FFmpeg cannot open from being tried by the others
// in OpenCV's default order, which costs time and floods standard error with warnings.
#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

namespace kestrava {

class VideoReader {
 public:
  // Opens the file at `path` exactly as given; is_open() tells whether it opened.
  explicit VideoReader(const std::string& path);
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;

  bool is_open() const;
  double frame_count() const;  // as OpenCV reports it; not necessarily whole or positive
  double fps() const;          // frames a second; 0 or less when unknown
  // Absolute seek to frame `index` (from 0); whether it worked is left to read().
  void seek(std::int64_t index);
  // The next frame, 8-bit three-channel; false when none came.
  bool read(cv::Mat& frame);
  void release();

 private:
  cv::VideoCapture capture_;
};

}  // namespace kestrava
