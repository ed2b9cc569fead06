// The BGR conversion of decoded pictures, with OpenCV's buffer sizes and rotation.
#include "thumbnailer/bgr_converter.h"

#include "thumbnailer/frame_index_rules.h"

namespace kestrava {

BgrConverter::BgrConverter(int width, int height, int rotation_angle)
    : bgr_(av_frame_alloc()), width_(width), height_(height), rotation_angle_(rotation_angle) {}

bool BgrConverter::convert(const AVFrame& picture, const AVCodecContext& decoder, const AVCodecParameters& stream,
                           cv::Mat& out) {
  if (!picture.data[0] || !bgr_) return false;
  // Made again when the stream's size changes, as OpenCV does; the buffer is the coded
  // size (padding included), and the image shows the stream's size of it.
  if (!sws_ || width_ != stream.width || height_ != stream.height || !data_) {
    const int buffer_width = decoder.coded_width, buffer_height = decoder.coded_height;
    sws_.reset(sws_getCachedContext(sws_.release(), buffer_width, buffer_height,
                                    static_cast<AVPixelFormat>(picture.format), buffer_width, buffer_height,
                                    AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws_) return false;
    av_frame_unref(bgr_.get());
    data_ = nullptr;  // freed with the old buffer: a failed allocation must not leave it behind
    bgr_->format = AV_PIX_FMT_BGR24;
    bgr_->width = buffer_width;
    bgr_->height = buffer_height;
    if (av_frame_get_buffer(bgr_.get(), 32) != 0) return false;
    width_ = stream.width;
    height_ = stream.height;
    data_ = bgr_->data[0];
    step_ = bgr_->linesize[0];
  }
  sws_scale(sws_.get(), picture.data, picture.linesize, 0, decoder.coded_height, bgr_->data, bgr_->linesize);
  cv::Mat view(height_, width_, CV_8UC3, data_, static_cast<std::size_t>(step_));
  const int code = frame_rules::rotate_code(rotation_angle_);
  if (code >= 0) cv::rotate(view, view, code);
  view.copyTo(out);
  return true;
}

}  // namespace kestrava
