// A decoded picture turned into the BGR image OpenCV's capture gives: BGR24 by bicubic
// swscale at the coded size, viewed at the stream's size, then turned by the display
// rotation.
#pragma once

#include <opencv2/core.hpp>

#include "thumbnailer/ffmpeg_handles.h"

namespace kestrava {

class BgrConverter {
 public:
  // `width` and `height` are the decoder's at the open: they are the frame's size until the
  // first conversion, which takes the stream's.
  BgrConverter(int width, int height, int rotation_angle);

  // False when the picture holds nothing or no converter can be made for it.
  bool convert(const AVFrame& picture, const AVCodecContext& decoder, const AVCodecParameters& stream, cv::Mat& out);

  // False when the frame for the converted image could not be allocated.
  bool ready() const { return bgr_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  int rotation_angle() const { return rotation_angle_; }

 private:
  SwsContextPtr sws_;
  FramePtr bgr_;
  int width_, height_;
  int rotation_angle_;
  std::uint8_t* data_ = nullptr;
  int step_ = 0;
};

}  // namespace kestrava
